// Odd X clients for the end-to-end tests and the benchmarks: a window that
// moves itself back after every move, one that maps itself again whenever
// another client unmaps it, and a storm of windows created and destroyed
// around the pointer. Each writes a line of counts to stdout as they change
// (the storm when it is done), and ends on SIGTERM.
//   odd_client homebody TITLE X Y W H
//   odd_client remapper TITLE X Y W H
//   odd_client storm COUNT
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>

namespace {

volatile sig_atomic_t s_stop = 0;
void on_term(int) { s_stop = 1; }

xcb_connection_t* c;
xcb_screen_t* screen;

// A top-level at a place the user chose (so that a window manager keeps it
// there), titled, with the events asked for.
xcb_window_t make_window(const std::string& title, int x, int y, int w, int h, uint32_t events)
{
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        title.size(), title.data());
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 512;  // USPosition, USSize, PWinGravity
    hints[1] = x;
    hints[2] = y;
    hints[3] = w;
    hints[4] = h;
    hints[17] = XCB_GRAVITY_NORTH_WEST;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    return win;
}

struct Origin {
    int x = 0, y = 0;
    bool operator==(const Origin&) const = default;
};
Origin origin_of(xcb_window_t w)
{
    auto r = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0),
                                             nullptr);
    Origin o;
    if (r) o = {r->dst_x, r->dst_y};
    std::free(r);
    return o;
}

// Waits up to `ms` for an event; nullptr when none came (or we are to stop).
xcb_generic_event_t* next_event(int ms)
{
    if (xcb_generic_event_t* ev = xcb_poll_for_event(c)) return ev;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return nullptr;
    return xcb_poll_for_event(c);
}

// Whenever another client has moved it, it asks once to go back where it
// first showed (the answer to its own request is not taken for another move).
// The counts: moves by others seen, and requests to go back.
int homebody(const std::string& title, int x, int y, int w, int h)
{
    const xcb_window_t win = make_window(title, x, y, w, h, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_map_window(c, win);
    xcb_flush(c);
    Origin home;
    bool shown = false;
    bool answer_due = false;  // our own request's ConfigureNotify is still to come
    long moved = 0, back = 0;
    while (!s_stop && !xcb_connection_has_error(c)) {
        xcb_generic_event_t* ev = next_event(50);
        if (!ev) continue;
        const uint8_t type = ev->response_type & 0x7F;
        std::free(ev);
        if (type == XCB_MAP_NOTIFY && !shown) {
            // Managed and placed: this is home.
            home = origin_of(win);
            shown = true;
        }
        if (type != XCB_CONFIGURE_NOTIFY || !shown) continue;
        if (answer_due) {
            answer_due = false;
            continue;
        }
        if (origin_of(win) == home) continue;
        ++moved;
        const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        xcb_configure_window(c, win, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(c);
        answer_due = true;
        std::printf("moved %ld back %ld\n", moved, ++back);
    }
    return 0;
}

// Once each time another client unmaps it, it unmaps and maps itself again;
// it does so again only after another client has mapped it. Counts the times
// it has shown again by its own doing.
int remapper(const std::string& title, int x, int y, int w, int h)
{
    const xcb_window_t win = make_window(title, x, y, w, h, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_map_window(c, win);
    xcb_flush(c);
    bool own_map = false;  // the next MapNotify is for our own map again
    bool armed = true;
    long remapped = 0;
    while (!s_stop && !xcb_connection_has_error(c)) {
        xcb_generic_event_t* ev = next_event(50);
        if (!ev) continue;
        const uint8_t type = ev->response_type & 0x7F;
        std::free(ev);
        if (type == XCB_MAP_NOTIFY) {
            // Counted once it shows again by its own doing.
            if (own_map) std::printf("remapped %ld\n", ++remapped);
            if (!own_map) armed = true;
            own_map = false;
        }
        if (type != XCB_UNMAP_NOTIFY || !armed) continue;
        armed = false;
        own_map = true;
        xcb_unmap_window(c, win);
        xcb_map_window(c, win);
        xcb_flush(c);
    }
    return 0;
}

// COUNT windows, each made under or near the pointer and destroyed a few
// windows later, about ten of them alive at a time.
int storm(long count)
{
    std::mt19937 random(1);
    std::deque<xcb_window_t> alive;
    long made = 0;
    while (made < count && !s_stop && !xcb_connection_has_error(c)) {
        auto p = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
        const int px = p ? p->root_x : 0, py = p ? p->root_y : 0;
        std::free(p);
        const int dx = static_cast<int>(random() % 81) - 40,
                  dy = static_cast<int>(random() % 81) - 40;
        const xcb_window_t w =
            make_window("storm " + std::to_string(made), px + dx - 30, py + dy - 20, 60, 40, 0);
        xcb_map_window(c, w);
        alive.push_back(w);
        ++made;
        if (alive.size() > 10) {
            xcb_destroy_window(c, alive.front());
            alive.pop_front();
        }
        xcb_flush(c);
        if (made % 10 == 0) {
            // Keeps pace with the server (and a window manager) instead of flooding it.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) std::free(ev);
            poll(nullptr, 0, 1);
        }
    }
    for (xcb_window_t w : alive) xcb_destroy_window(c, w);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("made %ld\n", made);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGTERM, on_term);
    signal(SIGINT, on_term);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("odd_client: cannot open the display\n", stderr);
        return 1;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "homebody" || mode == "remapper") && argc == 7) {
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        const int w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        return mode == "homebody" ? homebody(argv[2], x, y, w, h) : remapper(argv[2], x, y, w, h);
    }
    if (mode == "storm" && argc == 3) return storm(std::atol(argv[2]));
    std::fputs("usage: odd_client homebody|remapper TITLE X Y W H | storm COUNT\n", stderr);
    return 2;
}
