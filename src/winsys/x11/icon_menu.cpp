// Without a window manager our icon is a window of our own; a click on it
// opens a small menu above it, Restore, Maximize and Close, which turn into
// the same requests a window manager would send. While it shows, the menu
// holds the pointer, so a click anywhere closes it: on an item after sending
// that item's request, on the icon or elsewhere without one. Like the icon it
// is drawn at the scale of our windows.
#include "winsys/painter.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// In the painter's units, each `m_scale` pixels.
constexpr int kMenuWidth = 96;
constexpr int kItemHeight = 20;
constexpr const char* kItems[] = {"Restore", "Maximize", "Close"};
constexpr Event::Type kRequests[] = {Event::Type::restore_request, Event::Type::maximize_request,
                                     Event::Type::close_request};
constexpr int kItemCount = 3;
constexpr int kMenuHeight = kItemCount * kItemHeight + 4;

}  // namespace

void X11Desktop::toggle_icon_menu(xcb_window_t owner, Rect icon)
{
    if (m_icon_menu_owner == owner) {
        hide_icon_menu();
        return;
    }
    if (!m_icon_menu) {
        m_icon_menu = xcb_generate_id(m_c);
        const uint32_t values[] = {m_screen->black_pixel, 1,
                                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_icon_menu, m_root, 0, 0,
                          static_cast<uint16_t>(kMenuWidth * m_scale),
                          static_cast<uint16_t>(kMenuHeight * m_scale), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        static constexpr char kClass[] = "zandrel\0Zandrel";
        xcb_icccm_set_wm_class(m_c, m_icon_menu, sizeof kClass, kClass);
        static constexpr char kName[] = "Zandrel menu";
        xcb_icccm_set_wm_name(m_c, m_icon_menu, XCB_ATOM_STRING, 8, sizeof kName - 1, kName);
    }
    m_icon_menu_owner = owner;
    // Above the icon, or below it when there is no room above.
    const int height = kMenuHeight * m_scale;
    const int y = icon.top >= height ? icon.top - height : icon.bottom;
    const uint32_t place[] = {static_cast<uint32_t>(icon.left), static_cast<uint32_t>(y),
                              XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_c, m_icon_menu,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                         place);
    xcb_map_window(m_c, m_icon_menu);
    // Clicks on our own windows still reach them (the icon toggles the menu);
    // a click anywhere else comes to the menu, outside its area. Without the
    // grab (another client holds the pointer) the menu still works, it only
    // stays open until it is used.
    xcb_grab_pointer(m_c, 1, m_icon_menu, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    // Expose paints it.
}

void X11Desktop::hide_icon_menu()
{
    if (m_icon_menu_owner) xcb_ungrab_pointer(m_c, XCB_CURRENT_TIME);
    if (m_icon_menu) xcb_unmap_window(m_c, m_icon_menu);
    m_icon_menu_owner = 0;
}

bool X11Desktop::on_icon_menu_button(const xcb_button_press_event_t* ev, bool press)
{
    if (!m_icon_menu || ev->event != m_icon_menu) return false;
    if (press && m_icon_menu_owner) {
        const int x = ev->event_x / m_scale, y = ev->event_y / m_scale;
        const int item = (y - 2) / kItemHeight;
        const bool inside = ev->event_x >= 0 && x < kMenuWidth && ev->event_y >= 0 && y >= 2;
        if (ev->detail == 1 && inside && item >= 0 && item < kItemCount) {
            Event e;
            e.type = kRequests[item];
            e.window = m_icon_menu_owner;
            queue_event(e);
        }
        hide_icon_menu();
    }
    return true;
}

// A raised grey box with the items in it, painted whole.
bool X11Desktop::on_icon_menu_expose(const xcb_expose_event_t* ev)
{
    if (!m_icon_menu || ev->window != m_icon_menu) return false;
    const int width = kMenuWidth * m_scale, height = kMenuHeight * m_scale;
    auto surface = Surface::create(width, height);
    if (!surface) return true;
    {
        const Rect all{0, 0, kMenuWidth, kMenuHeight};
        Painter p(*surface, {0, 0}, Rect{0, 0, width, height}, m_scale);
        p.fill(all, palette::grey);
        p.frame(all, palette::black);
        p.line({1, 1}, {kMenuWidth - 2, 1}, palette::white);
        p.line({1, 1}, {1, kMenuHeight - 2}, palette::white);
        p.line({1, kMenuHeight - 2}, {kMenuWidth - 2, kMenuHeight - 2}, palette::dark_grey);
        p.line({kMenuWidth - 2, 1}, {kMenuWidth - 2, kMenuHeight - 2}, palette::dark_grey);
        const int line = p.text_size("Ag").y;
        for (int i = 0; i < kItemCount; ++i) {
            const int top = 2 + i * kItemHeight + (kItemHeight - line) / 2;
            p.text({10, top, kMenuWidth - 4, top + line}, kItems[i], Align::left, palette::black,
                   FontWeight::normal, false);
        }
    }
    put_pixels(m_icon_menu, surface->pixels(), surface->stride(), Rect{0, 0, width, height});
    return true;
}

}  // namespace winsys::x11
