// The keyboard and our own windows' input: the keys the core asks about, from
// the global keymap, and the mouse, key and focus input of our own windows.
#include <cstdlib>

#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// Keysyms of the keys the core asks about, in the order of enum Key.
constexpr xcb_keysym_t kKeySyms[3][2] = {
    {0xFFC4, 0},       // F7
    {0xFFE3, 0xFFE4},  // Control_L, Control_R
    {0xFFE1, 0xFFE2},  // Shift_L, Shift_R
};

constexpr xcb_timestamp_t kDoubleClickMs = 400;
constexpr int kDoubleClickDistance = 4;

unsigned modifiers_of(uint16_t state)
{
    return ((state & XCB_MOD_MASK_SHIFT) ? kModShift : 0) |
           ((state & XCB_MOD_MASK_CONTROL) ? kModControl : 0);
}

}  // namespace

// --- Keys ------------------------------------------------------------------------------------

void X11Desktop::load_keycodes()
{
    for (size_t k = 0; k < std::size(kKeySyms); ++k) {
        auto& codes = m_keycodes[k];
        codes.fill(0);
        size_t count = 0;
        for (xcb_keysym_t sym : kKeySyms[k]) {
            if (!sym) continue;
            Reply<xcb_keycode_t> list(xcb_key_symbols_get_keycode(m_keysyms, sym));
            for (const xcb_keycode_t* c = list.get(); c && *c != XCB_NO_SYMBOL; ++c) {
                if (count + 1 < codes.size()) codes[count++] = *c;
            }
        }
    }
}

void X11Desktop::on_mapping(xcb_mapping_notify_event_t* ev)
{
    if (ev->request != XCB_MAPPING_KEYBOARD && ev->request != XCB_MAPPING_MODIFIER) return;
    xcb_refresh_keyboard_mapping(m_keysyms, ev);
    load_keycodes();
    m_input.keys_stale = true;
}

// --- The keymap ----------------------------------------------------------------------------

bool X11Desktop::watched_keycode(xcb_keycode_t code) const
{
    for (const auto& codes : m_keycodes)
        for (xcb_keycode_t c : codes)
            if (c && c == code) return true;
    return false;
}

// The global keymap, asked for once after a watched key went down or up (or
// every tick without raw key events); a QueryKeymap sent with the pointer is
// read here.
const std::array<uint8_t, 32>* X11Desktop::keymap()
{
    if (!m_input.opened) open_input_watch();
    if (m_input.keys_stale || m_input.keymap_pending) {
        if (!m_input.keymap_pending) m_input.keymap_cookie = xcb_query_keymap(m_c);
        m_input.keymap_pending = false;
        m_input.keys_stale = false;
        auto r = reply(xcb_query_keymap_reply, m_input.keymap_cookie);
        if (!r) {
            m_input.keys_stale = true;
            return nullptr;
        }
        std::copy(std::begin(r->keys), std::end(r->keys), m_input.keys.begin());
    }
    return &m_input.keys;
}

bool X11Desktop::key_down(Key key)
{
    const auto* keys = keymap();
    if (!keys) return false;
    for (xcb_keycode_t code : m_keycodes[static_cast<size_t>(key)]) {
        if (!code) break;
        if ((*keys)[code / 8] & (1u << (code % 8))) return true;
    }
    return false;
}

// --- Our windows' input ---------------------------------------------------------------------

VKey X11Desktop::vkey_of(xcb_keycode_t code, uint16_t /*state*/)
{
    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(m_keysyms, code, 0);
    switch (sym) {
    case 0xFF08: return VKey::back;
    case 0xFF09:
    case 0xFE20: return VKey::tab;  // Tab, ISO_Left_Tab (Shift+Tab)
    case 0xFF0D:
    case 0xFF8D: return VKey::enter;  // Return, KP_Enter
    case 0xFF1B: return VKey::escape;
    case 0x0020: return VKey::space;
    case 0xFF51: return VKey::left;
    case 0xFF52: return VKey::up;
    case 0xFF53: return VKey::right;
    case 0xFF54: return VKey::down;
    case 0xFFC4: return VKey::f7;
    case 0xFFE1:
    case 0xFFE2: return VKey::shift;
    case 0xFFE3:
    case 0xFFE4: return VKey::control;
    default: break;
    }
    if (sym >= 'a' && sym <= 'z') return static_cast<VKey>(sym - 'a' + 'A');
    if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) return static_cast<VKey>(sym);
    return VKey::none;
}

// A second press of the same button on the same window within 400 ms and 4
// pixels (times the scale of our windows) of the first is a double click; a
// third starts afresh.
bool X11Desktop::is_double_click(xcb_window_t w, int button, xcb_timestamp_t time, Point pos)
{
    const int slack = kDoubleClickDistance * m_scale;
    const bool twice =
        w == m_press_window && button == m_press_button && time - m_press_time <= kDoubleClickMs &&
        std::abs(pos.x - m_press_pos.x) <= slack && std::abs(pos.y - m_press_pos.y) <= slack;
    if (twice) {
        m_press_window = 0;
    } else {
        m_press_window = w;
        m_press_button = button;
        m_press_time = time;
        m_press_pos = pos;
    }
    return twice;
}

void X11Desktop::on_button(const xcb_button_press_event_t* ev, bool press)
{
    const Point pos{ev->event_x, ev->event_y};
    if (on_icon_menu_button(ev, press)) return;
    if (xcb_window_t owner = icon_owner(ev->event)) {
        // Our own icon: a click opens or closes its menu, a double click restores
        // its window.
        if (press && ev->detail == 1) {
            if (is_double_click(ev->event, 1, ev->time, pos)) {
                hide_icon_menu();
                Event e;
                e.type = Event::Type::restore_request;
                e.window = owner;
                queue_event(e);
            } else if (auto icon = read_frame_rect(ev->event)) {
                toggle_icon_menu(owner, *icon);
            }
        }
        return;
    }
    if (!ours(ev->event) || ev->detail < 1 || ev->detail > 3) return;  // 4 and 5: the wheel
    Event e;
    e.window = ev->event;
    e.pos = pos;
    e.button = ev->detail;
    e.modifiers = modifiers_of(ev->state);
    if (!press) {
        e.type = Event::Type::button_up;
    } else if (is_double_click(ev->event, ev->detail, ev->time, pos)) {
        e.type = Event::Type::double_click;
    } else {
        e.type = Event::Type::button_down;
    }
    queue_event(e);
}

void X11Desktop::on_motion(const xcb_motion_notify_event_t* ev)
{
    if (!ours(ev->event)) return;
    Event e;
    e.type = Event::Type::mouse_move;
    e.window = ev->event;
    e.pos = Point{ev->event_x, ev->event_y};
    e.modifiers = modifiers_of(ev->state);
    queue_event(e);
}

void X11Desktop::on_key(const xcb_key_press_event_t* ev, bool press)
{
    if (!ours(ev->event)) return;
    const VKey key = vkey_of(ev->detail, ev->state);
    if (key == VKey::none) return;
    Event e;
    e.type = press ? Event::Type::key_down : Event::Type::key_up;
    e.window = ev->event;
    e.key = key;
    e.modifiers = modifiers_of(ev->state);
    queue_event(e);
}

// Focus that moves for a grab (a window manager's key binding) or to the
// window under the pointer is no change of the active window.
void X11Desktop::on_focus(const xcb_focus_in_event_t* ev, bool in)
{
    Ours* o = ours(ev->event);
    if (!o) return;
    if (ev->mode == XCB_NOTIFY_MODE_GRAB || ev->mode == XCB_NOTIFY_MODE_UNGRAB) return;
    if (ev->detail == XCB_NOTIFY_DETAIL_POINTER || ev->detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
    if (o->focused == in) return;
    o->focused = in;
    Event e;
    e.type = in ? Event::Type::focus_in : Event::Type::focus_out;
    e.window = ev->event;
    queue_event(e);
}

}  // namespace winsys::x11
