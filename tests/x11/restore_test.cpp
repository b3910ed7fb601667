// The real zandrel binary on a real X server, with no window manager and with
// openbox, killed outright: the next start, or `zandrel --restore`, puts the
// target back where it was attached, and leaves alone the target of another
// Zandrel that still runs.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class Restore : public ZandrelTest {
protected:
    bool has_home(xcb_window_t w)
    {
        return !x().property_string(w, x().atom("_ZANDREL_HOME")).empty();
    }
    // A zandrel attached by title and dodged once to the top-left corner;
    // nullptr, with the failure noted, when that did not happen.
    Process* attach_and_dodge(const std::string& title, xcb_window_t target)
    {
        const Rect start = x().seen(target).outer;
        x().pointer_to(600, 20);
        Process& zandrel = start_zandrel({title});
        // Any of the running Zandrels' windows: the caption names the target.
        if (!eventually([&] { return x().find_client("Zandrel -> " + title) != 0; })) {
            ADD_FAILURE() << "not attached to " << title << ": " << log();
            return nullptr;
        }
        pointer_to(center(start));
        if (!eventually([&] { return x().seen(target).outer == at(0, 0, start); })) {
            ADD_FAILURE() << title << " did not dodge";
            return nullptr;
        }
        x().pointer_to(600, 20);
        return &zandrel;
    }
    static std::string line_for(const std::string& title, const Rect& r)
    {
        return "zandrel: put \"" + title + "\" back at " + std::to_string(r.left) + "," +
               std::to_string(r.top) + ", " + std::to_string(r.width()) + " x " +
               std::to_string(r.height()) + "\n";
    }
};

// kill -9 after a dodge leaves the target in its corner with its record; a
// new zandrel puts it back before it shows its dialog, and `zandrel --restore`
// does only that and exits 0.
TEST_P(Restore, AfterKillTheNextStartOrRestorePutsTheTargetBack)
{
    for (const bool restore_only : {false, true}) {
        const std::string title = restore_only ? "Restore Only" : "Next Start";
        const xcb_window_t target = x().create_window(title, 400, 200, 120, 90);
        const Rect start = x().seen(target).outer;
        Process* killed = attach_and_dodge(title, target);
        ASSERT_NE(killed, nullptr);
        ASSERT_TRUE(has_home(target)) << title;
        killed->signal(SIGKILL);
        ASSERT_TRUE(killed->wait_exit().has_value());
        EXPECT_TRUE(holds_for([&] { return x().seen(target).outer == at(0, 0, start); }, 200));

        Process& next = restore_only ? start_zandrel({"--restore"}) : start_zandrel({});
        if (restore_only) {
            EXPECT_EQ(next.wait_exit(), 0) << log();
            EXPECT_EQ(x().zandrel_dialog(), 0u);
        } else {
            EXPECT_NE(shown_dialog(), 0u) << log();
        }
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
            << title << " " << testing::PrintToString(x().seen(target).outer);
        EXPECT_EQ(log(), line_for(title, start)) << title;
        // The record goes after the move: the server may read that request
        // after it has answered the oracle about the move.
        EXPECT_TRUE(eventually([&] { return !has_home(target); })) << title;
        if (!restore_only) {
            next.signal(SIGTERM);
            EXPECT_EQ(next.wait_exit(), 0);
        }
        x().destroy_window(target);
    }
}

// Two Zandrels hold two windows; the one killed leaves its window to the next
// start, which leaves the other Zandrel's window where that one moved it.
TEST_P(Restore, OnlyTheTargetOfTheKilledZandrelGoesBack)
{
    const xcb_window_t first = x().create_window("First Held", 400, 100, 120, 90);
    const xcb_window_t second = x().create_window("Second Held", 400, 300, 120, 90);
    const Rect first_start = x().seen(first).outer, second_start = x().seen(second).outer;
    Process* first_zandrel = attach_and_dodge("First Held", first);
    ASSERT_NE(first_zandrel, nullptr);
    Process* second_zandrel = attach_and_dodge("Second Held", second);
    ASSERT_NE(second_zandrel, nullptr);

    first_zandrel->signal(SIGKILL);
    ASSERT_TRUE(first_zandrel->wait_exit().has_value());
    EXPECT_EQ(start_zandrel({"--restore"}).wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(first, first_start); }));
    EXPECT_EQ(x().seen(second).outer, at(0, 0, second_start));
    EXPECT_TRUE(has_home(second));
    EXPECT_EQ(log(), line_for("First Held", first_start));

    second_zandrel->signal(SIGTERM);
    EXPECT_EQ(second_zandrel->wait_exit(), 0);
    EXPECT_TRUE(eventually([&] { return x().shown_at(second, second_start); }));
    EXPECT_TRUE(eventually([&] { return !has_home(second); }));
}

INSTANTIATE_TEST_SUITE_P(X11, Restore, testing::Values(Wm::none, Wm::openbox), wm_name);
INSTANTIATE_TEST_SUITE_P(Desktops, Restore, testing::ValuesIn(desktop_window_managers()), wm_name);

}  // namespace
