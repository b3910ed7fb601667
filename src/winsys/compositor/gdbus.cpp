// The session bus and the session's variables, for the compositor desktops.
#include "winsys/compositor/gdbus.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace winsys::compositor {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool has_token(const char* list, std::string_view token)
{
    if (!list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        if (equal_ignoring_ascii_case(rest.substr(0, colon), token)) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

bool wayland_session_of(std::string_view desktop)
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool is_wayland = (type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland);
    return is_wayland && has_token(std::getenv("XDG_CURRENT_DESKTOP"), desktop);
}

GDBusConnection* open_session_bus(std::string* error)
{
    GError* raw = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    GDBusConnection* bus = nullptr;
    if (address) {
        bus = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &raw);
        g_free(address);
    }
    ErrorPtr e(raw);
    if (!bus) *error = "no session bus (" + std::string(e ? e->message : "unknown") + ")";
    return bus;
}

}  // namespace winsys::compositor
