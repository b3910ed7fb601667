// The real zandrel binary attached to windows whose titles are odd or
// hostile: longer than 39 characters in a script of three bytes a character,
// a megabyte long, not valid UTF-8, with control characters and newlines, and
// changing every 10 ms while it attaches. Both captions of both its windows
// show the title cut at 39 characters, valid and on one line; it goes on
// dodging, and puts the target back on close.
#include <cstring>
#include <stop_token>
#include <thread>

#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

std::string repeat(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

class OddTitles : public ZandrelTest {
protected:
    // The program's other top-level (its icon under a window manager), whose
    // caption it sets with the dialog's: the group leader the dialog names.
    xcb_window_t icon_window(xcb_window_t dialog)
    {
        const std::string leader = x().property_string(dialog, x().atom("WM_CLIENT_LEADER"));
        uint32_t id = 0;
        if (leader.size() == sizeof id) std::memcpy(&id, leader.data(), sizeof id);
        return id;
    }
    // WM_NAME and _NET_WM_NAME of the dialog and of the icon window are all
    // `caption`, and xprop finds them valid.
    testing::AssertionResult captions_are(const std::string& caption)
    {
        const xcb_window_t dialog = x().zandrel_dialog();
        const xcb_window_t windows[] = {dialog, icon_window(dialog)};
        for (const xcb_window_t w : windows) {
            if (!w) return testing::AssertionFailure() << "a window of ours is missing";
            for (const char* name : {"WM_NAME", "_NET_WM_NAME"}) {
                const std::string got = x().property_string(w, x().atom(name));
                if (got != caption)
                    return testing::AssertionFailure()
                           << name << " of " << hex(w) << " is \"" << got.substr(0, 200) << "\"";
            }
            const std::string seen = x().xprop_names(w);
            if (seen.find("Invalid") != std::string::npos)
                return testing::AssertionFailure() << seen;
        }
        return testing::AssertionSuccess();
    }
    // The target dodges to the top-left corner, and SIGTERM puts it back.
    void dodges_and_goes_back(Process& zandrel, xcb_window_t target, const Rect& start)
    {
        EXPECT_TRUE(step_off(target));
        pointer_to(center(start));
        EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }))
            << testing::PrintToString(x().seen(target).outer);
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0) << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
            << testing::PrintToString(x().seen(target).outer);
    }
};

TEST_P(OddTitles, AreCutAt39CharactersValidAndOnOneLineInBothCaptions)
{
    const std::string kana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A";
    const struct {
        const char* name;
        std::string wm_name;   // STRING
        std::string net_name;  // UTF8_STRING, not set when empty
        std::string shown;
    } rows[] = {
        {"Japanese, 45 characters", "", repeat(kana, 9), repeat(kana, 7) + kana.substr(0, 12)},
        {"a megabyte of WM_NAME", std::string(1 << 20, 'M'), "", std::string(39, 'M')},
        {"_NET_WM_NAME not UTF-8", "", "Bad\xFFname", "Bad\xEF\xBF\xBDname"},
        {"control characters and newlines", "Line one\r\nLine two\tend\x07", "",
         "Line one Line two end "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const xcb_window_t target = x().create_window(row.wm_name, 400, 200, 120, 90);
        if (!row.net_name.empty()) {
            x().set_property(target, x().atom("_NET_WM_NAME"), x().atom("UTF8_STRING"), 8,
                             row.net_name.data(), row.net_name.size());
        }
        const Rect start = x().seen(target).outer;
        Process& zandrel = start_zandrel({});
        ASSERT_NE(shown_dialog(), 0u) << log();
        ASSERT_TRUE(pick(target, row.shown)) << caption().substr(0, 200);
        EXPECT_TRUE(captions_are("Zandrel -> " + row.shown));
        dodges_and_goes_back(zandrel, target, start);
        x().destroy_window(target);
    }
}

// Attached while another client rewrites its title every 10 ms: the captions
// name one of the titles it had, whole.
TEST_P(OddTitles, ATitleThatChangesEvery10msWhileBeingAttached)
{
    const xcb_window_t target = x().create_window("Busy 0", 400, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    Process& zandrel = start_zandrel({});
    ASSERT_NE(shown_dialog(), 0u) << log();
    const std::jthread writer([&](std::stop_token stop) {
        xcb_connection_t* c = xcb_connect(x().display().c_str(), nullptr);
        for (int i = 1; !stop.stop_requested() && !xcb_connection_has_error(c); ++i) {
            const std::string title = "Busy " + std::to_string(i);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                8, static_cast<uint32_t>(title.size()), title.data());
            xcb_flush(c);
            poll(nullptr, 0, 10);  // the pace of the rewrites, not a wait for a result
        }
        xcb_disconnect(c);
    });
    std::string got;
    ASSERT_TRUE(pick_until(target, [&] {
        got = caption();
        return got.rfind("Zandrel -> Busy ", 0) == 0;
    })) << got;
    const std::string number = got.substr(std::strlen("Zandrel -> Busy "));
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << got;
    EXPECT_TRUE(captions_are(got));
    dodges_and_goes_back(zandrel, target, start);
}

INSTANTIATE_TEST_SUITE_P(X11, OddTitles, testing::Values(Wm::none, Wm::openbox), wm_name);

}  // namespace
