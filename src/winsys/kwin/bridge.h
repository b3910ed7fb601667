// The bus side of the KWin desktop. The KWin script cannot be called; it calls
// us: Tick(state) with the pointer, the active window, and the windows and
// monitors when they changed, all as JSON, and runs the commands of the reply.
// The bridge answers those calls on GDBus's own thread, through a filter on
// our connection (no main loop runs in this process), keeps what the script
// last said, and holds the newest Tick's reply so that a command queued by the
// program goes out at once. It also reads kglobalaccel's press, repeat and
// release signals for our shortcuts.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/desktop.h"

namespace winsys::kwin {

// A window as the script describes it.
struct ScriptWindow {
    std::string id;    // KWin's internalId
    uint32_t xid = 0;  // the X window of an XWayland client; 0 for a Wayland client
    uint32_t pid = 0;
    std::string title;
    Rect frame;
    bool minimized = false;
    bool maximized = false;
    bool above = false;
    bool on_desktop = true;  // on the current virtual desktop
    int stacking = 0;        // higher is nearer the top
    NativeId own = 0;        // which top-level of ours this is, if one; the desktop's to set
};

// What the script said, as far as the program reads it.
struct ScriptState {
    Point cursor;
    std::string active;  // internalId; empty when none
    std::vector<ScriptWindow> windows;
    std::vector<Monitor> monitors;
    uint64_t windows_generation = 0;  // counts the Ticks that brought windows or monitors
    int64_t epoch = 0;                // counts the proven owners the script has served
};

// Parses one Tick's JSON into `state`: the pointer and the active window
// always, the windows and monitors when the Tick carries them. False for text
// that is no Tick; `state` is then unchanged. `done` gets the last command run.
bool parse_tick(std::string_view json, ScriptState& state, int64_t& done);

// One command for the script, as JSON: its sequence number, its name, the
// window's id, then integer arguments.
std::string command_json(int64_t seq, std::string_view name, std::string_view id,
                         const std::vector<int>& args);

class Bridge {
public:
    // Kglobalaccel's shortcuts of ours.
    enum class Shortcut { pick, ctrl };

    // Answers only KWin (`kwin_owner`) and reads kglobalaccel's signals only
    // from `accel_owner`: unique names of the bus, which no other process can take.
    Bridge(GDBusConnection* bus, std::string kwin_owner, std::string accel_owner);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Waits up to `timeout_ms` for the first Tick. False if none came.
    bool wait_first_tick(int timeout_ms);
    // Copies what the script said into `out` when it changed since the last
    // copy: the windows only when a Tick brought new ones, so that a tick with
    // nothing new allocates nothing.
    void read(ScriptState& out);
    bool key_down(Shortcut s);
    void release_key(Shortcut s);  // the shortcut was given back: no press is in progress

    // Queues a command; it goes out with the reply held now, or the next Tick's.
    void queue(std::string_view name, std::string_view id, const std::vector<int>& args = {});
    // Waits up to `timeout_ms` until the script has run every queued command.
    bool flush(int timeout_ms);

private:
    struct Shared;
    static GDBusMessage* filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                                gpointer data);
    static void free_shared(gpointer data);

    GDBusConnection* m_bus;
    std::shared_ptr<Shared> m_shared;
    guint m_filter = 0;
};

}  // namespace winsys::kwin
