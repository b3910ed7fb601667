// Why the Shell's extension does not serve this program, told from the
// Shell's own account of it (org.gnome.Shell.Extensions), so that the user
// reads in one line what is wrong and what to do about it.
#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>

namespace winsys::gnome {

// What the Shell says of one extension.
struct ExtensionState {
    enum class Kind {
        unknown,        // the Shell did not answer
        not_installed,  // no folder of that UUID, and the Shell knows none
        not_loaded,     // installed, but the Shell has not read it since
        not_enabled,    // loaded, not enabled
        user_extensions_off,
        out_of_date,
        error,
        enabled,
    };
    Kind kind = Kind::unknown;
    std::string error;     // the Shell's error text
    std::string made_for;  // "45 to 51": the versions its metadata lists
};

// Reads the state of extension `uuid` from the Shell on `bus`.
ExtensionState extension_state(GDBusConnection* bus, const char* uuid);

// The one line that tells the user what `state` means for extension `uuid`
// on the Shell of version `shell_version` and what to do; empty for a state
// that says nothing (enabled, or the Shell did not answer).
std::string explain(const ExtensionState& state, const char* uuid, std::string_view shell_version);

}  // namespace winsys::gnome
