// The stopwatch's eye for the start-up figures of bench/desktop.sh: waits
// until a window of Zandrel's shows on the X display (Xvfb, XWayland, or wine's
// windows on Xvfb) and prints the moment it saw it, in nanoseconds of
// CLOCK_REALTIME, as `date +%s%N` gives them. It looks every millisecond,
// one pipelined round trip per level of the window tree, so the figure is not
// a shell loop's process starts.
//   bench_wait shown INSTANCE   a viewable window whose WM_CLASS instance begins
//                               with INSTANCE ("zandrel" is wine's zandrel.exe too),
//                               larger than 1x1: Zandrel's dialog, not the
//                               one-pixel icon window some desktops show
//   bench_wait caption TEXT     a window named TEXT, mapped or not
// Each takes the seconds to wait at most last; exits 1 once they are over.
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

int64_t now_ns(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string property_text(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

// The windows of the tree down to a depth that holds the clients under a
// reparenting window manager (root, frame, maybe a plate, client).
std::vector<xcb_window_t> windows(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<xcb_window_t> all, level{root};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (xcb_window_t w : level) cookies.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> next;
        for (auto cookie : cookies) {
            Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, cookie, nullptr));
            if (!r) continue;
            const xcb_window_t* kids = xcb_query_tree_children(r.get());
            next.insert(next.end(), kids, kids + xcb_query_tree_children_length(r.get()));
        }
        all.insert(all.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return all;
}

bool shown(xcb_connection_t* c, const std::vector<xcb_window_t>& ws, const std::string& instance)
{
    std::vector<xcb_get_property_cookie_t> classes;
    for (xcb_window_t w : ws)
        classes.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64));
    std::vector<xcb_window_t> ours;
    for (size_t i = 0; i < ws.size(); ++i) {
        // The instance comes first in the property.
        if (property_text(c, classes[i]).rfind(instance, 0) == 0) ours.push_back(ws[i]);
    }
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (xcb_window_t w : ours) {
        attributes.push_back(xcb_get_window_attributes(c, w));
        geometries.push_back(xcb_get_geometry(c, w));
    }
    bool shown = false;
    for (size_t i = 0; i < ours.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[i], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[i], nullptr));
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width > 1 && g->height > 1)
            shown = true;
    }
    return shown;
}

bool caption_seen(xcb_connection_t* c, const std::vector<xcb_window_t>& ws, xcb_atom_t net_name,
                  xcb_atom_t utf8, const std::string& text)
{
    std::vector<xcb_get_property_cookie_t> names, net_names;
    for (xcb_window_t w : ws) {
        names.push_back(
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256));
        net_names.push_back(xcb_get_property(c, 0, w, net_name, utf8, 0, 256));
    }
    bool seen = false;
    for (size_t i = 0; i < ws.size(); ++i) {
        if (property_text(c, names[i]) == text) seen = true;
        if (property_text(c, net_names[i]) == text) seen = true;
    }
    return seen;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "shown" || mode == "caption") && argc == 4)) {
        std::fprintf(stderr, "usage: bench_wait shown INSTANCE SECONDS | caption TEXT SECONDS\n");
        return 2;
    }
    const int64_t seconds = std::atoi(argv[argc - 1]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_wait: cannot open display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t net_name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    const int64_t deadline = now_ns(CLOCK_MONOTONIC) + seconds * 1000000000;
    while (now_ns(CLOCK_MONOTONIC) < deadline) {
        const std::vector<xcb_window_t> ws = windows(c, root);
        const bool found =
            mode == "shown" ? shown(c, ws, argv[2]) : caption_seen(c, ws, net_name, utf8, argv[2]);
        if (found) {
            std::printf("%lld\n", static_cast<long long>(now_ns(CLOCK_REALTIME)));
            xcb_disconnect(c);
            return 0;
        }
        if (xcb_connection_has_error(c)) return 1;
        usleep(1000);
    }
    xcb_disconnect(c);
    return 1;
}
