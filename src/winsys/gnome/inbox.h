// What the Shell extension tells the program without being asked: the pointer
// and the keys, and the frame, placement and existence of the windows the
// program watches. Its signals are read by GDBus's own thread, as they arrive,
// by a filter on the program's connection; the program's thread reads what
// they said at its ticks, without a call or a wait. Only the Shell's word
// counts: the extension owns its name on the Shell's own connection, so its
// owner's unique name is that of org.gnome.Shell's owner, and signals count
// only from that owner, and only while that holds.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "winsys/desktop.h"

namespace winsys::gnome {

// The extension's window description, and its key bits.
#define ZANDREL_WINDOW "(tuus(iiii)ub)"
constexpr uint32_t kKeyShift = 1;
constexpr uint32_t kKeyControl = 2;
constexpr uint32_t kKeyF7 = 4;

extern const char kBusName[];
extern const char kObjectPath[];
extern const char kInterface[];

// A window as the extension describes it.
struct Info {
    uint64_t id = 0;
    uint32_t xid = 0;  // the X window of an XWayland client; 0 for a Wayland client
    std::string title;
    Rect frame;
    Placement placement = Placement::normal;
    bool above = false;
};

Info info_of(GVariant* v);

// The unique name of the owner of `name` on `bus`; empty for none.
std::string owner_of(GDBusConnection* bus, const char* name);
// The unique name of the extension's owner when that is the Shell's own
// connection; empty otherwise, with the unique name of a stranger that holds
// the name in `stranger`.
std::string trusted_owner(GDBusConnection* bus, std::string* stranger);

struct Input {
    Point pos;
    uint32_t keys = 0;
};

class Inbox {
public:
    // Starts reading the extension's signals on `bus`.
    explicit Inbox(GDBusConnection* bus);
    ~Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // How many times the extension's name or the Shell's has changed owner
    // since the start: a new owner knows nothing of what the program watches.
    uint64_t owners() const;
    // The unique name of the extension's owner when that is the Shell's
    // connection; empty while the name has no owner or another holds it.
    std::string trusted() const;
    // The unique name of whoever holds the extension's name; empty for none.
    std::string owner() const;

    // The input as last sent; nothing while the extension has not sent it
    // since it last changed owner.
    std::optional<Input> input() const;

    // Signals about window `id` count from now on, until unwatch(id).
    void watch(uint64_t id);
    void unwatch(uint64_t id);
    // A watched window's description as last sent, into `info` (nullopt once
    // the window has gone), when it is newer than `serial`, which it then
    // becomes; false while nothing was sent since the watch began or the
    // extension changed owner.
    bool window(uint64_t id, uint64_t& serial, std::optional<Info>& info) const;

private:
    struct State;
    static GDBusMessage* on_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                                    gpointer data);
    static void release(gpointer data);

    GDBusConnection* m_bus;
    std::shared_ptr<State> m_state;
    guint m_filter = 0;
};

}  // namespace winsys::gnome
