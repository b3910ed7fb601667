// The message queue and loop: posted messages in a fixed ring, sent messages
// as direct calls, desktop events turned into messages, and WM_PAINT and
// WM_TIMER made up when the queue is empty, in that order.
#include <array>

#include "winsys/internal.h"

namespace winsys::core {

namespace {

struct Queue {
    std::array<MSG, 512> ring{};
    size_t head = 0;
    size_t count = 0;
    bool quit = false;
    int quit_code = 0;
};

Queue& queue()
{
    static Queue s_queue;
    return s_queue;
}

bool pop(MSG* msg)
{
    Queue& q = queue();
    if (q.count == 0) return false;
    *msg = q.ring[q.head];
    q.head = (q.head + 1) % q.ring.size();
    --q.count;
    return true;
}

LPARAM point_lparam(Point p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(p.x)),
                      static_cast<WORD>(static_cast<int16_t>(p.y)));
}

// The window of ours that mouse input at `pos` (client coordinates of `top`)
// goes to, and the point in that window's own coordinates.
HWND mouse_target(HWND top, Point pos, Point* local)
{
    HWND target = capture() && top_level_of(capture()) == top ? capture() : 0;
    if (!target) target = child_from_point(top, pos);
    Rect r = rect_in_top(target);
    *local = Point{pos.x - r.left, pos.y - r.top};
    return target;
}

// A click on a window that a modal dialog holds up brings that dialog forward,
// so that the question it asks is not lost behind the window.
void bring_modal_forward()
{
    const std::vector<HWND>& tops = our_top_levels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        WindowRecord* w = ours(*it);
        if (w && w->modal && IsWindowEnabled(*it) && IsWindowVisible(*it)) {
            SetActiveWindow(*it);
            return;
        }
    }
}

// One handler per desktop event type.
void on_mouse(const Event& ev, HWND top, UINT msg)
{
    if (!IsWindowEnabled(top)) {
        // A window under a modal dialog takes no input.
        if (msg == WM_LBUTTONDOWN) bring_modal_forward();
        return;
    }
    Point local;
    HWND target = mouse_target(top, ev.pos, &local);
    if (target) post(target, msg, 0, point_lparam(local));
}

void on_key(const Event& ev, HWND top, UINT msg)
{
    if (!IsWindowEnabled(top)) return;
    HWND target = focus() && top_level_of(focus()) == top ? focus() : top;
    post(target, msg, static_cast<WPARAM>(ev.key), static_cast<LPARAM>(ev.modifiers));
}

void on_system_command(HWND top, UINT command)
{
    if (!IsWindowEnabled(top)) return;
    post(top, WM_SYSCOMMAND, command, 0);
}

void on_expose(const Event& ev, HWND top)
{
    WindowRecord* w = ours(top);
    if (!w || !w->surface) return;
    desk().present(w->native, w->surface->pixels(), w->surface->width(), w->surface->height(),
                   w->surface->stride(), ev.area);
}

}  // namespace

bool post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Queue& q = queue();
    if (q.count == q.ring.size()) return false;
    MSG& m = q.ring[(q.head + q.count) % q.ring.size()];
    m = MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(desk().now_ms()), POINT{}};
    ++q.count;
    return true;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = ours(hwnd);
    if (!w || !w->proc) return 0;
    WNDPROC proc = w->proc;
    return proc(hwnd, msg, wParam, lParam);
}

// The process was asked to end: open modal dialogs are closed first, then every
// top-level of ours that no other window owns gets WM_CLOSE, so that the
// program's close handling runs; questions asked on the way are answered at
// once with the answer that changes nothing.
void on_terminate()
{
    set_terminating();
    for (HWND h : our_top_levels()) {
        WindowRecord* w = ours(h);
        if (w && w->modal) post(h, WM_CLOSE, 0, 0);
    }
    for (HWND h : our_top_levels()) {
        WindowRecord* w = ours(h);
        if (w && !w->owner && !w->modal) post(h, WM_CLOSE, 0, 0);
    }
}

void handle_event(const Event& ev)
{
    if (ev.type == Event::Type::terminate) {
        on_terminate();
        return;
    }
    if (ev.type == Event::Type::display_change) {
        on_display_change();
        return;
    }
    HWND top = handle_of_native(ev.window);
    if (!ours(top)) return;
    switch (ev.type) {
    case Event::Type::mouse_move: on_mouse(ev, top, WM_MOUSEMOVE); break;
    case Event::Type::button_down:
        if (ev.button == 1) on_mouse(ev, top, WM_LBUTTONDOWN);
        break;
    case Event::Type::button_up:
        if (ev.button == 1) on_mouse(ev, top, WM_LBUTTONUP);
        break;
    case Event::Type::double_click:
        if (ev.button == 1) on_mouse(ev, top, WM_LBUTTONDBLCLK);
        break;
    case Event::Type::key_down: on_key(ev, top, WM_KEYDOWN); break;
    case Event::Type::key_up: on_key(ev, top, WM_KEYUP); break;
    case Event::Type::focus_in: on_activated(top, true); break;
    case Event::Type::focus_out: on_activated(top, false); break;
    case Event::Type::close_request: on_system_command(top, SC_CLOSE); break;
    case Event::Type::restore_request: on_system_command(top, SC_RESTORE); break;
    case Event::Type::maximize_request: on_system_command(top, SC_MAXIMIZE); break;
    case Event::Type::minimize_request: on_system_command(top, SC_MINIMIZE); break;
    case Event::Type::expose: on_expose(ev, top); break;
    case Event::Type::none:
    case Event::Type::display_change:
    case Event::Type::terminate: break;
    }
}

void reset_queue() { queue() = Queue{}; }

bool pump_one(HWND modal_dialog)
{
    MSG msg;
    if (!GetMessage(&msg, 0, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    if (!IsDialogMessage(modal_dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

}  // namespace winsys::core

using namespace winsys;

BOOL GetMessage(MSG* lpmsg, HWND /*hwnd*/, UINT /*uMsgFilterMin*/, UINT /*uMsgFilterMax*/)
{
    Desktop& d = core::desk();
    core::Queue& q = core::queue();
    for (;;) {
        if (core::pop(lpmsg)) return lpmsg->message == WM_QUIT ? FALSE : TRUE;
        // Input that has already arrived comes before painting and timers.
        Event ev;
        if (d.wait(d.now_ms(), ev)) {
            core::handle_event(ev);
            continue;
        }
        if (q.quit) {
            q.quit = false;
            *lpmsg = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, 0, POINT{}};
            return FALSE;
        }
        HWND top = 0;
        if (core::paint_pending(&top)) {
            *lpmsg = MSG{top, WM_PAINT, 0, 0, static_cast<DWORD>(d.now_ms()), POINT{}};
            return TRUE;
        }
        if (core::take_due_timer(lpmsg, d.now_ms())) return TRUE;
        std::optional<int64_t> deadline = core::next_timer_deadline();
        if (d.wait(deadline ? *deadline : -1, ev)) core::handle_event(ev);
    }
}

BOOL TranslateMessage(const MSG* /*lpmsg*/)
{
    // Key messages are delivered as they are; no control here needs characters.
    return FALSE;
}

LONG DispatchMessage(const MSG* lpmsg)
{
    if (!lpmsg) return 0;
    switch (lpmsg->message) {
    case WM_PAINT: core::paint_top_level(lpmsg->hwnd); return 0;
    case WM_TIMER:
        if (TIMERPROC proc = core::timer_proc(lpmsg->hwnd, lpmsg->wParam)) {
            proc(lpmsg->hwnd, WM_TIMER, lpmsg->wParam, lpmsg->time);
            return 0;
        }
        break;
    default: break;
    }
    return core::send(lpmsg->hwnd, lpmsg->message, lpmsg->wParam, lpmsg->lParam);
}

BOOL PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return core::post(hwnd, uMsg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return core::send(hwnd, uMsg, wParam, lParam);
}

void PostQuitMessage(int nExitCode)
{
    core::Queue& q = core::queue();
    q.quit = true;
    q.quit_code = nExitCode;
}
