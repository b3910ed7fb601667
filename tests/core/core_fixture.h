// A small program for the core's tests: the main dialog template run by a
// dialog procedure that records the commands it gets, on a simulated desktop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "winsys/core.h"
#include "winsys/sim/session.h"
#include "winsys/sim/sim_desktop.h"

extern const winsys::res::Module zandrel_resources;

namespace ct {

using winsys::NativeId;
using winsys::Point;
using winsys::Rect;
using winsys::VKey;

struct Command {
    int id;
    UINT code;
};

inline std::vector<Command>& commands()
{
    static std::vector<Command> s_commands;
    return s_commands;
}

inline BOOL recording_proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        commands().push_back(Command{static_cast<int>(wParam), HIWORD(lParam)});
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hDlg);
        PostQuitMessage(0);
        return TRUE;
    default: return FALSE;
    }
}

class Core {
public:
    explicit Core(int width = 640, int height = 480) : desk(width, height) {}

    winsys::sim::SimDesktop desk;
    HWND dlg = 0;

    // Runs `body` on the program thread after opening the core; by default it
    // shows dialog 1000 with the recording procedure and runs a message loop.
    void start(std::function<int()> body = {})
    {
        commands().clear();
        m_body = std::move(body);
        m_session = std::make_unique<winsys::sim::Session>(desk, [this] {
            winsys::open(desk, zandrel_resources);
            int code = m_body ? m_body() : run_dialog();
            winsys::close();
            return code;
        });
    }

    int run_dialog()
    {
        dlg = CreateDialog(winsys::kAppInstance, MAKEINTRESOURCE(1000), 0, recording_proc);
        if (!dlg) return -1;
        ShowWindow(dlg, SW_SHOW);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            if (!IsDialogMessage(dlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        return static_cast<int>(msg.wParam);
    }

    ~Core() { m_session.reset(); }

    winsys::sim::Session& session() { return *m_session; }
    void settle() { m_session->settle(); }

    HWND item(int id) const { return GetDlgItem(dlg, id); }

    static Rect screen_rect(HWND hwnd)
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return Rect{r.left, r.top, r.right, r.bottom};
    }
    static Point centre(Rect r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    void type(VKey key, unsigned mods = 0)
    {
        desk.type(key, mods);
        settle();
    }

private:
    std::function<int()> m_body;
    std::unique_ptr<winsys::sim::Session> m_session;
};

}  // namespace ct
