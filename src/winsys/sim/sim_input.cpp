// The simulated desktop's input and time: the cursor, the keyboard, mouse
// buttons with their implicit grab, window-manager requests, the event queue
// and the virtual clock behind wait().
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "winsys/sim/sim_desktop.h"
#include "winsys/sim/sim_impl.h"

namespace winsys::sim {

// --- Pointer events ----------------------------------------------------------------------

void SimState::queue_pointer(Event::Type type, NativeId ours, Point screen_pos)
{
    const SimWindow* w = find(ours);
    if (!w) return;
    Rect c = client_of(*w);
    Event e;
    e.type = type;
    e.window = ours;
    e.pos = {screen_pos.x - c.left, screen_pos.y - c.top};
    e.button = type == Event::Type::mouse_move ? 0 : 1;
    e.modifiers = (keys.contains(Key::shift) ? kModShift : 0) |
                  (keys.contains(Key::control) ? kModControl : 0);
    queue(e);
}

// While a button is held the window that got the press sees every move (the
// implicit grab); otherwise the client area of ours under the cursor does.
void SimState::move_cursor(Point p)
{
    if (p == cursor) return;
    cursor = p;
    NativeId target = grab ? grab : our_client_at(p);
    if (target) queue_pointer(Event::Type::mouse_move, target, p);
}

void SimDesktop::set_cursor(Point p) { m_impl->move_cursor(p); }

void SimDesktop::press(Key k) { m_impl->keys.insert(k); }

void SimDesktop::release(Key k) { m_impl->keys.erase(k); }

// A press over a client area of ours activates that window (when it is not the
// active one already) and grabs the pointer for it until the release. A press
// anywhere else only moves the cursor: foreign windows are not simulated that far.
void SimDesktop::mouse_down(Point screen)
{
    m_impl->move_cursor(screen);
    if (m_impl->grab) return;  // one button only
    NativeId w = m_impl->our_client_at(screen);
    if (!w) return;
    if (m_impl->active != w) m_impl->activate(w);
    m_impl->queue_pointer(Event::Type::button_down, w, screen);
    m_impl->grab = w;
}

void SimDesktop::mouse_up(Point screen)
{
    m_impl->move_cursor(screen);
    NativeId w = m_impl->grab;
    m_impl->grab = 0;
    if (w) m_impl->queue_pointer(Event::Type::button_up, w, screen);
}

void SimDesktop::click(Point screen)
{
    mouse_down(screen);
    mouse_up(screen);
}

// On the icon of a minimised window of ours a double click restores it; on a
// client area of ours it is the sequence a real server delivers: down, up, the
// double click (in place of the second down) and the second up.
void SimDesktop::double_click(Point screen)
{
    const SimWindow* w = m_impl->find(m_impl->hit(screen));
    if (w && m_impl->shows_as_icon(*w)) {
        m_impl->move_cursor(screen);
        m_impl->queue(make_event(Event::Type::restore_request, w->id));
        return;
    }
    NativeId ours = m_impl->our_client_at(screen);
    if (!ours) {
        m_impl->move_cursor(screen);
        return;
    }
    click(screen);
    m_impl->queue_pointer(Event::Type::double_click, ours, screen);
    m_impl->queue_pointer(Event::Type::button_up, ours, screen);
}

void SimDesktop::type(VKey key, unsigned modifiers)
{
    const SimWindow* w = m_impl->find(m_impl->active);
    if (!w || !w->ours) return;
    for (Event::Type t : {Event::Type::key_down, Event::Type::key_up}) {
        Event e = make_event(t, w->id);
        e.key = key;
        e.modifiers = modifiers;
        m_impl->queue(e);
    }
}

namespace {

void queue_request(SimState& impl, NativeId ours, Event::Type type)
{
    const SimWindow* w = impl.find(ours);
    if (w && w->ours) impl.queue(make_event(type, ours));
}

}  // namespace

void SimDesktop::request_close(NativeId ours)
{
    queue_request(*m_impl, ours, Event::Type::close_request);
}

void SimDesktop::request_terminate()
{
    Event e;
    e.type = Event::Type::terminate;
    m_impl->events.push_back(e);
}

void SimDesktop::request_restore(NativeId ours)
{
    queue_request(*m_impl, ours, Event::Type::restore_request);
}

void SimDesktop::request_maximize(NativeId ours)
{
    queue_request(*m_impl, ours, Event::Type::maximize_request);
}

// --- Time ----------------------------------------------------------------------------------

// Events first, in the order they were queued. A deadline within the time limit
// moves the clock there. With nothing to do before the limit the clock runs up
// to it and the idle hook hands control back to the test, which queues input,
// posts messages to the program or raises the limit before it lets the program
// go on; the wait then returns as woken, so the program looks at its own queue
// again.
bool SimDesktop::wait(int64_t deadline_ms, Event& out)
{
    Impl& d = *m_impl;
    for (;;) {
        if (!d.events.empty()) {
            out = d.events.front();
            d.events.pop_front();
            return true;
        }
        if (deadline_ms >= 0 && deadline_ms <= d.limit) {
            d.now = std::max(d.now, deadline_ms);
            return false;
        }
        if (d.idle_hook) {
            d.now = std::max(d.now, d.limit);
            d.idle_hook();
            if (d.events.empty()) return false;
            continue;
        }
        // Nobody drives the clock: a deadline simply comes.
        if (deadline_ms >= 0) {
            d.now = std::max(d.now, deadline_ms);
            return false;
        }
        std::fprintf(stderr,
                     "simulated desktop: the program waits for an event with no deadline, "
                     "nothing queued and no session to drive it; it would hang forever\n");
        std::abort();
    }
}

}  // namespace winsys::sim
