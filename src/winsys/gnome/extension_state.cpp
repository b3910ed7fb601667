// The Shell's account of an extension, and what it means to the user.
#include "winsys/gnome/extension_state.h"

#include <json-glib/json-glib.h>

#include <memory>

#include "winsys/compositor/gdbus.h"

namespace winsys::gnome {

namespace {

using compositor::Variant;

const char kShell[] = "org.gnome.Shell";
const char kShellPath[] = "/org/gnome/Shell";
const char kExtensions[] = "org.gnome.Shell.Extensions";

// The Shell's numbers for an extension's state.
enum ShellState {
    kEnabled = 1,
    kDisabled = 2,
    kError = 3,
    kOutOfDate = 4,
    kInitialized = 6,  // loaded and never enabled
    kDisabling = 7,
    kEnabling = 8,
    kUninstalled = 99,
};

// Blocks for at most 1000 ms. Any failure, a reply of another type included, comes back as an
// empty Variant with the error dropped, so callers must test it before use. The no-auto-start flag
// keeps a mere question from launching a Shell.
Variant call_shell(GDBusConnection* bus, const char* iface, const char* method, GVariant* params,
                   const char* type)
{
    return Variant(g_dbus_connection_call_sync(
        bus, kShell, kShellPath, iface, method, params, G_VARIANT_TYPE(type),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr));
}

// Whether the Shell runs user extensions at all; true when it does not say.
bool user_extensions_enabled(GDBusConnection* bus)
{
    Variant reply = call_shell(bus, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", kExtensions, "UserExtensionsEnabled"), "(v)");
    if (!reply) return true;
    // The value is wrapped twice: the reply is a tuple whose one child is a variant, and the
    // boolean lies inside that.
    Variant value(g_variant_get_child_value(reply.get(), 0));
    Variant inner(g_variant_get_variant(value.get()));
    // The type is tested first because g_variant_get_boolean may only be called on a boolean; any
    // other type counts as true, like a missing reply.
    return !g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) ||
           g_variant_get_boolean(inner.get());
}

// Whether a folder of `uuid` holds a metadata.json where the Shell looks for
// extensions: the user's data folder, then the system's.
bool installed(const char* uuid)
{
    const auto has = [uuid](const char* data) {
        gchar* path =
            g_build_filename(data, "gnome-shell", "extensions", uuid, "metadata.json", nullptr);
        // A folder without the file does not count as installed, so remains of a removed extension
        // are not taken for it.
        const bool found = g_file_test(path, G_FILE_TEST_IS_REGULAR);
        g_free(path);
        return found;
    };
    if (has(g_get_user_data_dir())) return true;
    // GLib owns this list and ends it with a null pointer; nothing here is to be freed.
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        if (has(*dir)) return true;
    }
    return false;
}

// The Shell versions that the metadata.json in `folder` lists, as "45 to 51"
// (or "43" for one); empty when it cannot be read.
std::string shell_versions_of(const std::string& folder)
{
    struct ParserUnref {
        void operator()(JsonParser* p) const { g_object_unref(p); }
    };
    std::unique_ptr<JsonParser, ParserUnref> parser(json_parser_new());
    gchar* path = g_build_filename(folder.c_str(), "metadata.json", nullptr);
    const bool read = json_parser_load_from_file(parser.get(), path, nullptr);
    g_free(path);
    // The parser owns the root and everything reached from it, so `parser` must outlive all the
    // reads below; what is returned is a copy.
    JsonNode* root = read ? json_parser_get_root(parser.get()) : nullptr;
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return {};
    JsonObject* metadata = json_node_get_object(root);
    JsonNode* list = json_object_get_member(metadata, "shell-version");
    if (!list || !JSON_NODE_HOLDS_ARRAY(list)) return {};
    JsonArray* versions = json_node_get_array(list);
    const guint n = json_array_get_length(versions);
    // An entry that is not a string yields an empty text, which makes the whole result empty if it
    // is the first or the last.
    const auto text = [versions](guint i) -> std::string {
        JsonNode* v = json_array_get_element(versions, i);
        if (!JSON_NODE_HOLDS_VALUE(v) || json_node_get_value_type(v) != G_TYPE_STRING) return {};
        return json_node_get_string(v);
    };
    if (n == 0) return {};
    // The ends are taken in the order of the file, without sorting: "45", "46", "47" gives "45 to
    // 47".
    const std::string first = text(0), last = text(n - 1);
    if (first.empty() || last.empty()) return {};
    return n == 1 ? first : first + " to " + last;
}

// "52" of "52.1", "52.alpha".
std::string_view major_of(std::string_view version) { return version.substr(0, version.find('.')); }

// The Shell's text as one line of at most kErrorChars bytes: each control
// character a space.
constexpr size_t kErrorChars = 300;
std::string one_line(std::string_view text)
{
    std::string out(text.substr(0, kErrorChars));
    // Cut before a character that the bound splits.
    if (text.size() > kErrorChars) {
        // The cut counts bytes, so it can split a UTF-8 character. If a three-byte character
        // starts at offset 298, its first two bytes are kept by the cut: the loop drops the
        // continuation byte, the next test the lead byte, and 298 bytes remain. A whole multibyte
        // character that ends exactly at the bound goes too.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xc0) == 0x80)
            out.pop_back();
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xc0) out.pop_back();
    }
    for (char& c : out) {
        // Bytes from 0x80 up are left alone, so text beyond ASCII survives.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    return out;
}

const char kUntil[] = "; until then only X11 (XWayland) windows can be attached";

}  // namespace

ExtensionState extension_state(GDBusConnection* bus, const char* uuid)
{
    using Kind = ExtensionState::Kind;
    ExtensionState out;
    Variant reply =
        call_shell(bus, kExtensions, "GetExtensionInfo", g_variant_new("(s)", uuid), "(a{sv})");
    // With no answer from the Shell nothing can be said, so the state goes back as it was
    // constructed.
    if (!reply) return out;
    Variant info(g_variant_get_child_value(reply.get(), 0));
    double state = 0;
    // The Shell sends the state as a double, hence the "d" and the casts. The lookup also fails
    // when the entry is missing or has another type; the Shell then does not know the extension,
    // and the files on disk decide between not loaded and not installed.
    if (!g_variant_lookup(info.get(), "state", "d", &state) || int(state) == kUninstalled) {
        out.kind = installed(uuid) ? Kind::not_loaded : Kind::not_installed;
        return out;
    }
    const char* text = nullptr;
    switch (int(state)) {
    case kEnabled:
    // A state in passing counts as the one it leads to: enabling as enabled here, disabling as
    // disabled below.
    case kEnabling: out.kind = Kind::enabled; break;
    case kDisabled:
    case kInitialized:
    case kDisabling:
        // The second call to the Shell is made only here, where the general switch may be the real
        // reason that the extension is off.
        out.kind = user_extensions_enabled(bus) ? Kind::not_enabled : Kind::user_extensions_off;
        break;
    case kError:
        out.kind = Kind::error;
        // "&s" lends a pointer into `info` instead of a copy: it must not be freed, and it is
        // valid only while `info` lives.
        if (g_variant_lookup(info.get(), "error", "&s", &text) && text) out.error = one_line(text);
        break;
    case kOutOfDate:
        out.kind = Kind::out_of_date;
        if (g_variant_lookup(info.get(), "path", "&s", &text) && text)
            out.made_for = shell_versions_of(text);
        break;
    // A number not listed above leaves the kind as constructed.
    default: break;
    }
    return out;
}

// Returns one sentence for the user, or an empty string when there is nothing to report, so
// callers can test the result for emptiness.
std::string explain(const ExtensionState& state, const char* uuid, std::string_view shell_version)
{
    using Kind = ExtensionState::Kind;
    const std::string name = "the GNOME Shell extension " + std::string(uuid);
    const std::string enable = "`gnome-extensions enable " + std::string(uuid) + "`";
    switch (state.kind) {
    case Kind::not_installed:
        return name + " is not installed (it comes with zandrel, in share/gnome-shell/extensions)" +
               kUntil;
    case Kind::not_loaded:
        return name + " is installed, but the Shell has not read it since: log out and in (then " +
               enable + " if it is off)" + kUntil;
    case Kind::not_enabled: return name + " is not enabled: run " + enable + kUntil;
    case Kind::user_extensions_off:
        return "the GNOME Shell runs no user extensions, " + std::string(uuid) +
               " among them: switch them on in the Extensions app, or run `gsettings set "
               "org.gnome.shell disable-user-extensions false`" +
               kUntil;
    case Kind::out_of_date:
        // With versions "45 to 51" and a Shell "52.1" this reads "is made for GNOME 45 to 51, this
        // is GNOME 52".
        return name + " is made for GNOME " +
               (state.made_for.empty() ? "other versions" : state.made_for) + ", this is GNOME " +
               std::string(major_of(shell_version)) + "; Zandrel needs an update" + kUntil;
    case Kind::error:
        return name + " failed in the Shell: " +
               (state.error.empty() ? std::string("no reason given") : state.error) + kUntil;
    case Kind::unknown:
    case Kind::enabled: break;
    }
    return {};
}

}  // namespace winsys::gnome
