// The Win32 desktop's inner face: the class behind win32_desktop.h, shared by
// the files that implement it (foreign windows, our own top-levels and their
// messages, the crash record).
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "winsys/desktop.h"

namespace winsys::win32 {

// UTF-8 to UTF-16 and back, at the edge of the desktop; ill-formed input
// becomes U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

inline HWND hwnd_of(NativeId id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
inline NativeId id_of(HWND w) { return static_cast<NativeId>(reinterpret_cast<uintptr_t>(w)); }
inline Rect rect_of(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// A SetWindowPos that places a window's visible frame.
struct Placing {
    HWND window;
    int x, y, cx, cy;
    UINT flags;
};

// One top-level of ours.
struct Ours {
    TopLevelKind kind = TopLevelKind::dialog;
    bool has_close = true;
    HICON icon = nullptr;
    bool capture = false;  // a mouse button is held in it
};

class Win32Desktop final : public Desktop {
public:
    Win32Desktop();
    ~Win32Desktop() override;

    Rect screen_rect() override;
    std::vector<Monitor> monitors() override;
    int scale() override;
    Point cursor_pos() override;
    bool key_down(Key key) override;

    NativeId window_at(Point p) override;
    bool exists(NativeId w) override;
    std::optional<Rect> outer_rect(NativeId w) override;
    std::optional<std::string> title(NativeId w) override;
    std::optional<Placement> placement(NativeId w) override;
    NativeId find_toplevel(std::string_view title) override;
    NativeId parent(NativeId w) override;

    bool move(NativeId w, Rect outer) override;
    bool set_visible(NativeId w, bool visible) override;
    NativeId activate(NativeId w) override;
    NativeId active_window() override;
    bool set_topmost(NativeId w, bool topmost) override;

    bool remember_home(NativeId w, Rect outer, NativeId owner) override;
    void forget_home(NativeId w) override;
    std::vector<Homecoming> restore_orphans() override;

    int64_t now_ms() override;
    bool wait(int64_t deadline_ms, Event& out) override;

    NativeId create_toplevel(const TopLevelSpec& spec) override;
    void destroy_toplevel(NativeId w) override;
    void set_caption(NativeId w, std::string_view caption) override;
    void show(NativeId w, ShowState state) override;
    Point client_origin(NativeId w) override;
    void present(NativeId w, const uint32_t* argb, int width, int height, int stride,
                 Rect dirty) override;

    // The window procedure of our top-levels hands their messages here.
    LRESULT on_message(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    // A console control event (another thread): the program is to end.
    void request_terminate();

private:
    Ours* ours(HWND w);
    bool is_ours(HWND w);
    void queue(Event e) { m_events.push_back(e); }
    bool same_thread(HWND w);
    // DWM's visible frame of a shown window (Windows 10 and 11); nullopt where
    // DWM does not answer (wine, a hidden window, Windows without DWM).
    std::optional<RECT> visible_frame(HWND w);
    // How far GetWindowRect reaches past the visible frame on each side, as
    // last seen while the window showed (DWM has no frame for a hidden one).
    RECT invisible_borders(HWND w);

    Placing placing(HWND w, Rect outer);
    // Changes another thread's window through `call` (SetWindowPos,
    // ShowWindow), made on a thread of our own and waited for kBoundedMs at
    // most, so that the change has happened when it returns unless the window
    // does not answer. While an earlier call still waits on the window,
    // `async` (SWP_ASYNCWINDOWPOS, ShowWindowAsync) only asks for the change.
    // What `call` or `async` returned; TRUE when the wait ran out.
    bool change(HWND w, std::function<BOOL()> call, std::function<BOOL()> async);
    static constexpr DWORD kBoundedMs = 100;
    // The session ends: every window we hold a home for goes back now, since
    // the process may be ended before the program's own close handling runs.
    void put_back_held();

    std::unordered_map<HWND, Ours> m_ours;
    std::unordered_map<HWND, Rect> m_homes;      // the crash records we hold
    std::unordered_map<HWND, HANDLE> m_waiting;  // threads of change() still waiting on a window
    std::unordered_map<HWND, RECT> m_borders;
    std::deque<Event> m_events;
    HANDLE m_wake = nullptr;  // set by request_terminate
    volatile LONG m_terminate = 0;
    HWND m_display_watch = nullptr;  // our hidden window that hears display changes
    bool m_session_ending = false;   // WM_QUERYENDSESSION has come
    int m_scale = 1;
    bool m_scale_read = false;
    // DWM and the per-monitor DPI call, looked up at run time: both are newer
    // than the oldest Windows the program starts on.
    HRESULT(WINAPI* m_dwm_attribute)(HWND, DWORD, void*, DWORD) = nullptr;
    HRESULT(WINAPI* m_dpi_for_monitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
};

}  // namespace winsys::win32
