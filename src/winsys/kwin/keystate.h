// CTRL's state from KWin's keystate protocol. From version 5 KWin reports the
// modifiers there as pressed or not, for whichever window has the keyboard;
// kglobalaccel on Plasma 6 reports a bare CTRL as released as soon as it is
// pressed, so it cannot tell that CTRL is held. The events are read on a
// thread of this class's own, as no main loop runs in this process.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_keystate;

namespace winsys::kwin {

class KeyState {
public:
    // Connects to the session's Wayland display. Null when there is none, or
    // when KWin offers no keystate of version 5 (KWin 5.27; or a client that
    // KWin does not allow the interface, since its desktop file names it not).
    static std::unique_ptr<KeyState> open();
    ~KeyState();
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

    bool control_down() const { return m_control.load(std::memory_order_relaxed); }

private:
    KeyState() = default;
    void read_events();
    static void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version);
    static void on_global_remove(void*, wl_registry*, uint32_t) {}
    static void on_state(void* data, org_kde_kwin_keystate*, uint32_t key, uint32_t state);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    org_kde_kwin_keystate* m_keystate = nullptr;
    int m_stop[2] = {-1, -1};  // a pipe whose write end, closed, ends the thread
    std::thread m_thread;
    std::atomic<bool> m_control{false};
};

}  // namespace winsys::kwin
