// What a tracking tick costs on a real X server, and the helpers that
// bench/run.sh measures the real zandrel process with. Run by bench/run.sh,
// which starts Xvfb, a window manager and a target window.
//
//   bench_tick [benchmark options]   one tick in this process (Google Benchmark):
//                                    Zandrel against a minimal XCB tick that
//                                    asks the server everything each time
//   bench_tick --xcb-loop TITLE      the minimal XCB loop as a process of its own:
//                                    one pipelined round trip every 100 ms
//   bench_tick --crowd N             N more top-level windows, until killed
//   bench_tick --count-requests WINDOW SECONDS
//                                    the requests that the client owning WINDOW
//                                    sends in SECONDS, seen by the RECORD extension
//   bench_tick --dodge-latency TITLE N
//                                    N dodges of the window TITLE: ms from the
//                                    pointer warped into it to its frame moving
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WMAINDLG.h"
#include "ZANDREL.h"
#include "winsys/core.h"
#include "winsys/x11/x11_desktop.h"

extern const winsys::res::Module zandrel_resources;

namespace {

const char* target_title()
{
    const char* t = std::getenv("BENCH_TARGET");
    return t ? t : "xclock";
}

int64_t now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// Extra top-level windows on the desktop, made by a connection of their own.
class Crowd {
public:
    explicit Crowd(int count)
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        for (int i = 0; i < count; ++i) {
            xcb_window_t w = xcb_generate_id(m_c);
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, screen->root, 10 + i % 300,
                              300 + i % 100, 40, 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, 0, nullptr);
            const std::string name = "crowd " + std::to_string(i);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                static_cast<uint32_t>(name.size()), name.data());
            xcb_map_window(m_c, w);
        }
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~Crowd() { xcb_disconnect(m_c); }

private:
    xcb_connection_t* m_c = nullptr;
};

// The target by its WM_NAME among the root's children and theirs: the client,
// and its frame (the root's child) under a window manager.
bool find_target(xcb_connection_t* c, xcb_window_t root, const char* title, xcb_window_t* client,
                 xcb_window_t* frame)
{
    *client = 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !*client; ++i) {
        xcb_window_t top = xcb_query_tree_children(tree)[i];
        std::vector<xcb_window_t> candidates{top};
        if (auto* sub = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)) {
            for (int k = 0; k < xcb_query_tree_children_length(sub); ++k)
                candidates.push_back(xcb_query_tree_children(sub)[k]);
            free(sub);
        }
        for (xcb_window_t w : candidates) {
            auto* name = xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                nullptr);
            if (name && std::string(static_cast<char*>(xcb_get_property_value(name)),
                                    xcb_get_property_value_length(name)) == title) {
                *client = w;
                *frame = top;
            }
            free(name);
        }
    }
    free(tree);
    return *client != 0;
}

// What the minimal loop asks at each tick, all requests sent before the first
// reply is read: the pointer, the keymap, the frame's geometry and the extents.
struct MinimalTick {
    xcb_connection_t* c;
    xcb_window_t root, client, frame;
    xcb_atom_t extents;
    void operator()() const
    {
        auto pointer = xcb_query_pointer(c, root);
        auto keymap = xcb_query_keymap(c);
        auto geometry = xcb_get_geometry(c, frame);
        auto frame_extents = xcb_get_property(c, 0, client, extents, XCB_ATOM_CARDINAL, 0, 4);
        free(xcb_query_pointer_reply(c, pointer, nullptr));
        free(xcb_query_keymap_reply(c, keymap, nullptr));
        free(xcb_get_geometry_reply(c, geometry, nullptr));
        free(xcb_get_property_reply(c, frame_extents, nullptr));
    }
};

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return atom;
}

// The program, attached to the target and watching, with the cursor away from it.
class Attached {
public:
    Attached()
    {
        std::string error;
        m_desktop = winsys::x11::open_desktop(nullptr, &error);
        if (!m_desktop) return;
        winsys::open(*m_desktop, zandrel_resources);
        ResetTrackerState();
        hAppInstance = winsys::kAppInstance;
        RegisterNullParWinClass(winsys::kAppInstance);
        hMainWindow = CreateWindow(szNullParWinClass, "Zandrel", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0,
                                   0, winsys::kAppInstance, nullptr);
        hDlgMain = CreateDialog(winsys::kAppInstance, MAKEINTRESOURCE(IDD_MAIN), hMainWindow,
                                X_OLDDLGPROC);
        fWndw = FindWindow(nullptr, target_title());
        if (!fWndw) return;
        attachTarget(hDlgMain);
        executeMode = MODE_WATCH;
        m_ready = true;
    }
    ~Attached()
    {
        if (m_desktop) winsys::close();
    }
    bool ready() const { return m_ready; }
    // What the program's loop does for a tick: take in what has arrived, then
    // the timer message.
    void tick()
    {
        winsys::Event e;
        while (m_desktop->wait(m_desktop->now_ms(), e)) {
        }
        SendMessage(hDlgMain, WM_TIMER, uTimerID, 0);
    }
    uint32_t probe() { return winsys::x11::request_probe(*m_desktop); }

private:
    std::unique_ptr<winsys::Desktop> m_desktop;
    bool m_ready = false;
};

void BM_ZandrelTick(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    Attached app;
    if (!app.ready()) {
        state.SkipWithError("no X display or no target window");
        return;
    }
    // The first ticks set up what keeps the pointer current; then a tick is idle.
    for (int i = 0; i < 100; ++i) {
        const uint32_t before = app.probe();
        app.tick();
        if (app.probe() - before == 1) break;
        poll(nullptr, 0, 5);
    }
    const uint32_t before = app.probe();
    for (auto _ : state) {
        app.tick();
        benchmark::DoNotOptimize(executeMode);
    }
    const uint32_t sent = app.probe() - before - 1;
    state.counters["requests_per_tick"] = static_cast<double>(sent) / state.iterations();
    if (executeMode != MODE_WATCH) state.SkipWithError("the target dodged: the cursor is on it");
}
BENCHMARK(BM_ZandrelTick)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MinimalXcbTick(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        state.SkipWithError("no X display");
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    MinimalTick tick{c, root, 0, 0, intern(c, "_NET_FRAME_EXTENTS")};
    if (!find_target(c, root, target_title(), &tick.client, &tick.frame)) {
        state.SkipWithError("no target window");
        xcb_disconnect(c);
        return;
    }
    for (auto _ : state) tick();
    state.counters["requests_per_tick"] = 4;
    xcb_disconnect(c);
}
BENCHMARK(BM_MinimalXcbTick)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

// --- Helpers for the real process ---------------------------------------------------------

volatile sig_atomic_t s_stop = 0;

int xcb_loop(const char* title)
{
    signal(SIGTERM, [](int) { s_stop = 1; });
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    MinimalTick tick{c, root, 0, 0, intern(c, "_NET_FRAME_EXTENTS")};
    if (!find_target(c, root, title, &tick.client, &tick.frame)) return 1;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!s_stop) {
        next.tv_nsec += 100000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        tick();
    }
    xcb_disconnect(c);
    return 0;
}

int crowd(int count)
{
    signal(SIGTERM, [](int) { s_stop = 1; });
    Crowd windows(count);
    while (!s_stop) pause();
    return 0;
}

// Every request of the client is recorded; a recorded reply holds one or more
// requests, each with its length (BIG-REQUESTS: 0, then a 32-bit length).
int count_requests(uint32_t window, int seconds)
{
    xcb_connection_t* control = xcb_connect(nullptr, nullptr);
    xcb_connection_t* data = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(control) || xcb_connection_has_error(data)) return 1;
    xcb_record_range_t range{};
    range.core_requests.first = 1;
    range.core_requests.last = 127;
    range.ext_requests.major.first = 128;
    range.ext_requests.major.last = 255;
    range.ext_requests.minor.first = 0;
    range.ext_requests.minor.last = 0xFFFF;
    const xcb_record_context_t context = xcb_generate_id(control);
    xcb_generic_error_t* error = xcb_request_check(
        control, xcb_record_create_context_checked(control, context, 0, 1, 1, &window, &range));
    if (error) {
        std::fprintf(stderr, "bench_tick: RECORD refused (error %d)\n", error->error_code);
        return 1;
    }
    const unsigned sequence = xcb_record_enable_context(data, context).sequence;
    xcb_flush(data);
    long count = 0;
    const int64_t end = now_ns() + int64_t{seconds} * 1000000000;
    while (now_ns() < end) {
        pollfd pfd{xcb_get_file_descriptor(data), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>((end - now_ns()) / 1000000) + 1);
        void* reply = nullptr;
        xcb_generic_error_t* e = nullptr;
        while (xcb_poll_for_reply(data, sequence, &reply, &e)) {
            auto* r = static_cast<xcb_record_enable_context_reply_t*>(reply);
            if (r && r->category == 1) {  // FromClient
                const uint8_t* d = xcb_record_enable_context_data(r);
                const int length = xcb_record_enable_context_data_length(r);
                for (int at = 0; at + 4 <= length; ++count) {
                    uint32_t words = uint32_t{d[at + 2]} | uint32_t{d[at + 3]} << 8;
                    if (words == 0 && at + 8 <= length) {
                        std::memcpy(&words, d + at + 4, 4);
                    }
                    at += static_cast<int>(std::max<uint32_t>(words, 1) * 4);
                }
            }
            free(reply);
            free(e);
        }
    }
    xcb_record_disable_context(control, context);
    xcb_record_free_context(control, context);
    free(xcb_get_input_focus_reply(control, xcb_get_input_focus(control), nullptr));
    std::printf("%ld\n", count);
    xcb_disconnect(data);
    xcb_disconnect(control);
    return 0;
}

// The pointer is warped into the middle of the target at some moment of the
// 100 ms tick; the time until the target's frame has moved is one sample.
int dodge_latency(const char* title, int runs)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t client = 0, frame = 0;
    if (!find_target(c, root, title, &client, &frame)) return 1;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &mask);
    for (int i = 0; i < runs; ++i) {
        // After a dodge (just after a tick) a pause of 250 ms and a part of
        // 100 that runs through all of them: the pointer enters at moments
        // spread evenly over the tick.
        poll(nullptr, 0, 250 + (i * 61) % 100);
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
        if (!g) return 1;
        const int x = g->x, y = g->y, cx = g->x + g->width / 2, cy = g->y + g->height / 2;
        free(g);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) free(ev);
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(cx),
                         static_cast<int16_t>(cy));
        xcb_flush(c);
        const int64_t start = now_ns();
        bool moved = false;
        while (!moved && now_ns() - start < 2000000000) {
            pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&pfd, 1, 100);
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
                if ((ev->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
                    auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
                    if (cn->window == frame && (cn->x != x || cn->y != y)) moved = true;
                }
                free(ev);
            }
        }
        if (!moved) {
            std::fprintf(stderr, "bench_tick: the target did not dodge\n");
            return 1;
        }
        std::printf("%.1f\n", static_cast<double>(now_ns() - start) / 1e6);
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--xcb-loop" && argc == 3) return xcb_loop(argv[2]);
    if (mode == "--crowd" && argc == 3) return crowd(std::atoi(argv[2]));
    if (mode == "--count-requests" && argc == 4) {
        return count_requests(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)),
                              std::atoi(argv[3]));
    }
    if (mode == "--dodge-latency" && argc == 4) return dodge_latency(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
