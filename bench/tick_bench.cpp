// The cost of one tracking tick on a real X server, against a minimal XCB loop
// that sends the same requests a tick needs (pointer, keymap, the target's
// geometry and frame extents, all at once) and waits for their replies. Run by
// bench/run.sh, which starts Xvfb, a window manager and a target window.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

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

// Extra top-level windows on the desktop, made by a connection of their own,
// so that the cost per tick can be compared with few and with many windows.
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
    for (auto _ : state) {
        SendMessage(hDlgMain, WM_TIMER, uTimerID, 0);
        benchmark::DoNotOptimize(executeMode);
    }
    if (executeMode != MODE_WATCH) state.SkipWithError("the target dodged: the cursor is on it");
}
BENCHMARK(BM_ZandrelTick)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

// One tick's requests sent together, then their replies read.
void BM_MinimalXcbTick(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        state.SkipWithError("no X display");
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Finds the target by its WM_NAME among the root's children and theirs (its
    // frame under a window manager), once.
    xcb_window_t frame = 0;
    xcb_intern_atom_reply_t* extents = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, strlen("_NET_FRAME_EXTENTS"), "_NET_FRAME_EXTENTS"), nullptr);
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    xcb_window_t client = 0;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !client; ++i) {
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
                                    xcb_get_property_value_length(name)) == target_title()) {
                client = w;
                frame = top;
            }
            free(name);
        }
    }
    free(tree);
    if (!client) {
        state.SkipWithError("no target window");
        xcb_disconnect(c);
        return;
    }
    for (auto _ : state) {
        auto pointer = xcb_query_pointer(c, screen->root);
        auto keymap = xcb_query_keymap(c);
        auto geometry = xcb_get_geometry(c, frame);
        auto frame_extents =
            xcb_get_property(c, 0, client, extents ? extents->atom : 0, XCB_ATOM_CARDINAL, 0, 4);
        free(xcb_query_pointer_reply(c, pointer, nullptr));
        free(xcb_query_keymap_reply(c, keymap, nullptr));
        free(xcb_get_geometry_reply(c, geometry, nullptr));
        free(xcb_get_property_reply(c, frame_extents, nullptr));
    }
    free(extents);
    xcb_disconnect(c);
}
BENCHMARK(BM_MinimalXcbTick)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
