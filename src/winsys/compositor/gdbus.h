// What the desktops that work through a compositor's own scripting share on
// the session bus: owners for GDBus's C objects, the connection to the bus,
// and the reading of the session's variables.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>

namespace winsys::compositor {

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// True when the colon-separated `list` holds `token`, in any letter case.
bool has_token(const char* list, std::string_view token);

// True on a Wayland session whose XDG_CURRENT_DESKTOP names `desktop`.
bool wayland_session_of(std::string_view desktop);

// A private connection to the session bus (not GDBus's shared singleton, so
// that nothing else in the process reads from it), or nullptr with a one-line
// reason in `error`.
GDBusConnection* open_session_bus(std::string* error);

}  // namespace winsys::compositor
