// The end-to-end scenarios that run alike on every compositor (GNOME Shell,
// KWin): attaching by title and by F7, the four corners exact to the frame,
// the folded dialog, hiding as minimising, both CTRL keys to work in the
// target, always on top, the target put back however zandrel lets go, F7
// given back, and, with the compositor's side of Zandrel off, the hint and
// X11. What differs between compositors (how F7 is taken, how the pointer and
// keys are driven, how frames are read) is the test class `Rig`'s
// (gnome/gnome_fixture.h, kwin/kwin_fixture.h); a test binary includes this
// file once and instantiates the suite with its rig:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Gnome, Scenarios, gt::GnomeTest);
#pragma once

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compositor/session.h"

namespace ct {

// Control centres of the main dialog, in its client pixels (dialog units are
// two pixels).
inline constexpr xt::Point kUnattach{2 * 94 + 39, 2 * 123 + 16};
inline constexpr xt::Point kClose{2 * 8 + 26, 2 * 123 + 17};

// A rectangle of `size`'s size with its top-left corner at `p`.
inline xt::Rect at(xt::Point p, const xt::Rect& size) { return xt::at(p.x, p.y, size); }

// Ended by itself, zandrel reports no error: neither its own nor a sanitizer's.
inline testing::AssertionResult no_error_in(const std::string& log)
{
    for (const char* mark : {"zandrel:", "ERROR", "runtime error"}) {
        if (log.find(mark) != std::string::npos) return testing::AssertionFailure() << log;
    }
    return testing::AssertionSuccess();
}

}  // namespace ct

template <class Rig>
class Scenarios : public Rig {
};
TYPED_TEST_SUITE_P(Scenarios);

// Attached by title at start; each time the pointer enters the target, its
// frame jumps exactly to the next corner of the primary monitor: top left,
// bottom left, bottom right, top right, and round again.
TYPED_TEST_P(Scenarios, CommandLineAttachAndTheFourCornersExactToTheFrame)
{
    using ct::at;
    constexpr int kW = TypeParam::kScreenW, kH = TypeParam::kScreenH;
    const std::string name = this->title("Gtk corners");
    const auto start = this->start_gtk(name, TypeParam::kHome);
    ASSERT_TRUE(start.found);
    this->start_zandrel({name});
    ASSERT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
    const int w = start.rect.width(), h = start.rect.height();
    EXPECT_TRUE(this->dodges_through(
        name, start.rect,
        {at({0, 0}, start.rect), at({0, kH - h}, start.rect), at({kW - w, kH - h}, start.rect),
         at({kW - w, 0}, start.rect), at({0, 0}, start.rect)}));
    EXPECT_EQ(this->log(), "");
}

// After a command-line attach the dialog folds into a minimised window of
// ours, which the desktop's task list shows, and stays folded through the
// dodges; activating that window, as a click on it there does, brings the
// dialog back, attached.
TYPED_TEST_P(Scenarios, TheFoldedDialogComesBack)
{
    const std::string name = this->title("Gtk fold");
    const auto start = this->start_gtk(name, TypeParam::kHome);
    ASSERT_TRUE(start.found);
    this->start_zandrel({name});
    ASSERT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
    const std::string caption = "Zandrel -> " + name;
    auto folded = [&] { return this->folded(caption); };
    EXPECT_TRUE(xt::eventually(folded));
    EXPECT_TRUE(xt::holds_for(folded, 300));
    this->enter(start.rect);
    EXPECT_TRUE(xt::eventually([&] {
        return this->frame(name).rect == ct::at({0, 0}, start.rect);
    }));
    this->park();
    EXPECT_TRUE(xt::holds_for(folded, 300));
    this->unfold(caption);
    EXPECT_TRUE(xt::eventually([&] { return this->unfolded(caption); }));
    EXPECT_EQ(this->log(), "");
}

// In hide mode the target is minimised while the pointer is over where it
// was, and comes back, unmoved, once the pointer has left; twice, with each
// kind of native client the rig runs.
TYPED_TEST_P(Scenarios, HideModeMinimisesTheTargetUntilThePointerLeaves)
{
    for (const ct::Client client : TypeParam::kHideClients) {
        const bool terminal = client == ct::Client::terminal;
        SCOPED_TRACE(terminal ? "foot" : "GTK");
        const std::string name = this->title(terminal ? "foot hide" : "Gtk hide");
        const auto start = this->start_native(client, name, TypeParam::kHome);
        ASSERT_TRUE(start.found);
        auto& zandrel = this->start_zandrel({name, "/QUORRIN"});
        ASSERT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
        for (int round = 0; round < 2; ++round) {
            this->enter(start.rect);
            EXPECT_TRUE(xt::eventually([&] { return this->frame(name).minimized; })) << round;
            this->park();
            EXPECT_TRUE(xt::eventually([&] {
                const auto f = this->frame(name);
                return !f.minimized && f.rect == start.rect;
            })) << round;
        }
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0);
    }
}

// With either CTRL key held on entry the target stays put while the pointer
// is in it; entered again without CTRL, it dodges.
TYPED_TEST_P(Scenarios, CtrlHeldOnEntryLetsTheUserWorkInTheTarget)
{
    for (const auto ctrl : TypeParam::kCtrlKeys) {
        SCOPED_TRACE(ctrl == TypeParam::kCtrlKeys[0] ? "Control_L" : "Control_R");
        const std::string name = this->title("Gtk ctrl");
        const auto start = this->start_gtk(name, TypeParam::kHome);
        ASSERT_TRUE(start.found);
        auto& zandrel = this->start_zandrel({name});
        ASSERT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
        this->hold(ctrl);
        this->enter(start.rect);
        EXPECT_TRUE(xt::holds_for([&] { return this->frame(name).rect == start.rect; }, 500));
        this->release(ctrl);
        EXPECT_TRUE(this->step_off(name));
        this->enter(start.rect);
        EXPECT_TRUE(xt::eventually([&] {
            return this->frame(name).rect == ct::at({0, 0}, start.rect);
        }));
        this->park();
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0);
    }
}

// While zandrel waits for a pick, F7 is its own: held over our own dialog it
// attaches nothing, over the target's title bar it attaches, and the target
// never sees it. Once attached, zandrel gives the key back and F7 typed into
// the target reaches it, and again after zandrel has ended on SIGTERM.
TYPED_TEST_P(Scenarios, F7PicksTheTargetAndThenReachesIt)
{
    auto& zandrel = this->start_zandrel({});
    const auto dialog = this->shown_dialog();
    ASSERT_TRUE(dialog) << this->log();
    const std::string name = this->title("Gtk pick");
    const auto start = this->start_gtk(name, TypeParam::kHome);
    ASSERT_TRUE(start.found);
    EXPECT_TRUE(xt::eventually([&] { return this->f7_taken(); }));
    this->pointer_to({dialog->left + 40, dialog->top + 15});
    this->hold(TypeParam::kPickKey);
    EXPECT_TRUE(xt::holds_for([&] { return !this->attached_to(name); }, 400));
    this->release(TypeParam::kPickKey);
    EXPECT_TRUE(this->pick(name, start.rect)) << this->log();
    EXPECT_EQ(xt::read_file(this->keylog(name)), "") << "F7 reached the target during the pick";
    EXPECT_TRUE(xt::eventually([&] { return !this->f7_taken(); }));
    EXPECT_TRUE(this->focus(name));
    EXPECT_TRUE(this->f7_reaches(name));
    EXPECT_EQ(this->frame(name).rect, start.rect);
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0);
    std::filesystem::remove(this->keylog(name));
    EXPECT_TRUE(this->f7_reaches(name));
}

// A zandrel killed while it waits for a pick holds F7 no longer: the
// compositor's side gives it back, and F7 reaches the focused application again.
TYPED_TEST_P(Scenarios, F7GoesBackWhenAPickingZandrelIsKilled)
{
    const std::string name = this->title("Gtk f7 back");
    const auto start = this->start_gtk(name, TypeParam::kHome);
    ASSERT_TRUE(start.found);
    auto& zandrel = this->start_zandrel({});
    ASSERT_TRUE(this->shown_dialog()) << this->log();
    this->park();
    ASSERT_TRUE(xt::eventually([&] { return this->f7_taken(); }));
    zandrel.signal(SIGKILL);
    ASSERT_TRUE(zandrel.wait_exit());
    EXPECT_TRUE(xt::eventually([&] { return !this->f7_taken(); }));
    EXPECT_TRUE(this->focus(name));
    EXPECT_TRUE(this->f7_reaches(name));
}

// /ONTOP makes the target always on top at attach.
TYPED_TEST_P(Scenarios, OnTopMakesTheTargetAlwaysOnTop)
{
    const std::string name = this->title("Gtk ontop");
    ASSERT_TRUE(this->start_gtk(name, TypeParam::kHome).found);
    ASSERT_FALSE(this->frame(name).above);
    this->start_zandrel({name, "/ONTOP"});
    ASSERT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
    EXPECT_TRUE(xt::eventually([&] { return this->frame(name).above; }));
}

// However zandrel lets go of a dodged or hidden target, the target ends where
// it was at attach, shown: the program puts it back on Unattach, Close and
// SIGTERM; when the program is killed, the compositor's side does. After
// Unattach it is no longer theirs to put back: moved by the user and zandrel
// then killed, it stays.
TYPED_TEST_P(Scenarios, TheTargetGoesBackHoweverZandrelLetsGo)
{
    enum class How { unattach, close, sigterm, sigkill };
    const struct {
        How how;
        bool hide_mode;
        const char* what;
    } rows[] = {
        {How::unattach, false, "Unattach"}, {How::close, false, "Close"},
        {How::sigterm, false, "SIGTERM"},   {How::sigterm, true, "SIGTERM, hidden"},
        {How::sigkill, false, "SIGKILL"},   {How::sigkill, true, "SIGKILL, hidden"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string name = this->title("Gtk let go");
        const auto start = this->start_gtk(name, TypeParam::kHome);
        ASSERT_TRUE(start.found);
        const bool by_signal = r.how == How::sigterm || r.how == How::sigkill;
        // Attached by title, the dialog folds away; picked, it stays where
        // its buttons can be clicked.
        std::vector<std::string> args;
        if (by_signal) args.push_back(name);
        if (r.hide_mode) args.push_back("/QUORRIN");
        auto& zandrel = this->start_zandrel(args);
        if (by_signal) {
            ASSERT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
        } else {
            ASSERT_TRUE(this->shown_dialog()) << this->log();
            ASSERT_TRUE(this->pick(name, start.rect)) << this->log();
            ASSERT_TRUE(this->step_off(name));
        }
        this->enter(start.rect);
        ASSERT_TRUE(xt::eventually([&] {
            const auto f = this->frame(name);
            return r.hide_mode ? f.minimized : f.rect == ct::at({0, 0}, start.rect);
        }));
        // A hidden target is let go of with the pointer still over it.
        if (!r.hide_mode) this->park();
        const std::string caption = "Zandrel -> " + name;
        switch (r.how) {
        case How::unattach: this->click_in_dialog(caption, ct::kUnattach); break;
        case How::close: this->click_in_dialog(caption, ct::kClose); break;
        case How::sigterm: zandrel.signal(SIGTERM); break;
        case How::sigkill: zandrel.signal(SIGKILL); break;
        }
        EXPECT_TRUE(xt::eventually([&] {
            const auto f = this->frame(name);
            return !f.minimized && f.rect == start.rect;
        })) << testing::PrintToString(this->frame(name).rect);
        this->park();
        if (r.how == How::unattach) {
            ASSERT_TRUE(this->place_target(name, {500, 300}));
            zandrel.signal(SIGKILL);
            ASSERT_TRUE(zandrel.wait_exit());
            EXPECT_TRUE(xt::holds_for(
                [&] {
                    return this->frame(name).rect == ct::at({500, 300}, start.rect);
                },
                TypeParam::kForgetMs));
        }
        const auto status = zandrel.wait_exit();
        EXPECT_TRUE(status) << this->log();
        if (r.how == How::close || r.how == How::sigterm) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(ct::no_error_in(this->log()));
        }
    }
}

// With the compositor's side of Zandrel off, zandrel says in one line how to
// turn it on, and goes on with X11, where it attaches to an XWayland window
// and dodges with it.
TYPED_TEST_P(Scenarios, WithoutItsExtensionItSaysHowAndRunsOnX11)
{
    ASSERT_TRUE(this->set_service(false));
    // On again however the test ends, so that the tests after it have it.
    bool off = true;
    const ct::AtExit back_on([&] {
        this->m_zandrel.kill_group();
        if (off) this->set_service(true);
    });
    const std::string name = this->title("x11 target");
    const auto start = this->start_x11(name, TypeParam::kHome);
    ASSERT_TRUE(start.found);
    this->start_zandrel({name});
    EXPECT_TRUE(xt::eventually([&] { return this->attached_to(name); })) << this->log();
    EXPECT_TRUE(xt::eventually([&] { return !this->log().empty(); }));
    const std::string message = this->log();
    EXPECT_TRUE(this->says_how_to_enable(message));
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // XWayland learns where the pointer is only over its own windows.
    this->enter(start.rect);
    EXPECT_TRUE(this->dodged_on_x11(name, start.rect));
    this->m_zandrel.kill_group();
    EXPECT_TRUE(this->set_service(true));
    off = false;
}

REGISTER_TYPED_TEST_SUITE_P(Scenarios, CommandLineAttachAndTheFourCornersExactToTheFrame,
                            TheFoldedDialogComesBack,
                            HideModeMinimisesTheTargetUntilThePointerLeaves,
                            CtrlHeldOnEntryLetsTheUserWorkInTheTarget,
                            F7PicksTheTargetAndThenReachesIt, F7GoesBackWhenAPickingZandrelIsKilled,
                            OnTopMakesTheTargetAlwaysOnTop, TheTargetGoesBackHoweverZandrelLetsGo,
                            WithoutItsExtensionItSaysHowAndRunsOnX11);
