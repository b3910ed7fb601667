// The X11 desktop opened in the test's own process on a real X server, with
// the program loop's wait between ticks, and a count of the requests that a
// stretch of code sends.
#pragma once

#include <memory>

#include "winsys/x11/x11_desktop.h"
#include "x11/x11_fixture.h"

namespace xt {

// One of our own top-levels with the given client area, shown normally.
inline winsys::NativeId show_ours(winsys::Desktop& desk, const char* caption, Point at, int width,
                                  int height)
{
    winsys::TopLevelSpec spec;
    spec.caption = caption;
    spec.position = at;
    spec.client_width = width;
    spec.client_height = height;
    const winsys::NativeId id = desk.create_toplevel(spec);
    desk.show(id, winsys::ShowState::normal);
    return id;
}

class DesktopTest : public testing::TestWithParam<Wm> {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<XServer>(GetParam());
        XT_REQUIRE_SERVER(*m_server);
        std::string error;
        m_desk = winsys::x11::open_desktop(m_server->display().c_str(), &error);
        ASSERT_TRUE(m_desk) << error;
    }

    XServer& x() { return *m_server; }
    winsys::Desktop& desk() { return *m_desk; }

    // What the program's loop does between ticks: take in what has arrived.
    void pump()
    {
        winsys::Event e;
        while (m_desk->wait(m_desk->now_ms(), e)) m_events.push_back(e);
    }
    bool pumped_until(const std::function<bool()>& condition)
    {
        return eventually([&] {
            pump();
            return condition();
        });
    }
    bool got(winsys::Event::Type type, winsys::NativeId w)
    {
        for (const winsys::Event& e : m_events)
            if (e.type == type && e.window == w) return true;
        return false;
    }
    // The requests that `step` sends on the desktop's connection.
    uint32_t requests(const std::function<void()>& step)
    {
        const uint32_t before = winsys::x11::request_probe(*m_desk);
        step();
        return winsys::x11::request_probe(*m_desk) - before - 1;
    }

    std::unique_ptr<XServer> m_server;
    std::unique_ptr<winsys::Desktop> m_desk;
    std::vector<winsys::Event> m_events;
};

}  // namespace xt
