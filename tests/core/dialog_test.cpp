// The dialog manager and the controls as a person uses them: mouse press,
// capture and release, the keyboard's moves between controls, and the
// message box.
#include "core_fixture.h"

namespace {

using namespace ct;

// --- Press, capture and release -------------------------------------------------

enum class Act { down_in, down_out, move_in, move_out, up_in, up_out, space, disable };

// One mouse or keyboard scenario for button 202: the steps in order, and how many BN_CLICKED
// commands the dialog procedure should have recorded by the end.
struct PressRow {
    const char* name;
    std::vector<Act> acts;
    size_t clicks;
};

TEST(Button, PressCaptureAndReleaseTable)
{
    const PressRow rows[] = {
        {"click", {Act::down_in, Act::up_in}, 1},
        {"release outside", {Act::down_in, Act::move_out, Act::up_out}, 0},
        {"out and back in", {Act::down_in, Act::move_out, Act::move_in, Act::up_in}, 1},
        {"down elsewhere, up on it", {Act::down_out, Act::up_in}, 0},
        {"space", {Act::space}, 1},
        {"disabled while held", {Act::down_in, Act::disable, Act::up_in}, 0},
    };
    // Each row gets its own Core, and start() empties the shared command list, so no click or held
    // button carries over from the row before.
    for (const PressRow& row : rows) {
        Core c;
        c.start();
        HWND button = c.item(202);
        const Rect r = Core::screen_rect(button);
        const Point in = Core::centre(r);
        // 40 px beyond the button's bottom right corner, so a release here falls outside its
        // rectangle.
        const Point out{r.right + 40, r.bottom + 40};
        SetFocus(button);
        for (Act act : row.acts) {
            switch (act) {
            case Act::down_in: c.desk.mouse_down(in); break;
            case Act::down_out: c.desk.mouse_down(out); break;
            case Act::move_in: c.desk.set_cursor(in); break;
            case Act::move_out: c.desk.set_cursor(out); break;
            case Act::up_in: c.desk.mouse_up(in); break;
            case Act::up_out: c.desk.mouse_up(out); break;
            case Act::space: c.desk.type(VKey::space); break;  // down, then up
            case Act::disable: EnableWindow(button, FALSE); break;
            }
            // Settling after each step keeps the row's order: the "disabled while held" row needs
            // the press handled before EnableWindow is called.
            c.settle();
        }
        size_t clicks = 0;
        for (const Command& cmd : commands()) {
            if (cmd.id == 202 && cmd.code == BN_CLICKED) ++clicks;
        }
        EXPECT_EQ(clicks, row.clicks) << row.name;
        // Checked for the rows without a click too, since a release outside or a disable must also
        // let the button up.
        EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & 0x0004, 0)
            << row.name << ": left pushed";
    }
}

// The recording procedure never sets a check itself, so the states seen here come from the
// controls' own handling of the clicks.
TEST(Button, CheckBoxTogglesAndRadioButtonsCheckOneOfTheirGroup)
{
    Core c;
    c.start();
    c.desk.click(Core::centre(Core::screen_rect(c.item(203))));
    c.settle();
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 203), 1u);
    c.desk.click(Core::centre(Core::screen_rect(c.item(203))));
    c.settle();
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 203), 0u);

    // Checking 102 first makes the click on 105 prove both halves: 105 gains the check and 102
    // loses it.
    CheckDlgButton(c.dlg, 102, 1);
    c.desk.click(Core::centre(Core::screen_rect(c.item(105))));
    c.settle();
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 105), 1u);
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 102), 0u);
    ASSERT_FALSE(commands().empty());
    // The list still holds whatever the check box clicks sent, so just the last entry is compared.
    EXPECT_EQ(commands().back().id, 105);
}

// --- The keyboard -----------------------------------------------------------------

TEST(Keyboard, TabStopsWrapAndSkipDisabledControls)
{
    Core c;
    c.start();
    // The recording procedure returns TRUE for WM_INITDIALOG, which leaves the first focus to the
    // dialog manager. The Tab sequences below count from this control.
    ASSERT_EQ(GetFocus(), c.item(203));  // 201 is disabled
    const int forward[] = {202, 207, 208, 203, 202};
    for (int id : forward) {
        c.type(VKey::tab);
        EXPECT_EQ(GetFocus(), c.item(id)) << "Tab to " << id;
    }
    // Starts from 202, where the forward run ended: back to 203, then past the disabled 201 and
    // round to 208.
    const int backward[] = {203, 208, 207};
    for (int id : backward) {
        c.type(VKey::tab, winsys::kModShift);
        EXPECT_EQ(GetFocus(), c.item(id)) << "Shift+Tab to " << id;
    }
    // Once enabled, 201 takes over as the wrap target: Tab from 208 led to 203 before.
    EnableWindow(c.item(201), TRUE);
    SetFocus(c.item(208));
    c.type(VKey::tab);
    EXPECT_EQ(GetFocus(), c.item(201));
}

TEST(Keyboard, ArrowsMoveAmongTheRadioButtonsOfAGroupAndCheckThem)
{
    Core c;
    c.start();
    CheckDlgButton(c.dlg, 102, 1);
    SetFocus(c.item(102));
    // Cleared after the setup calls, so the count of two below covers the arrow keys alone.
    commands().clear();
    c.type(VKey::down);
    EXPECT_EQ(GetFocus(), c.item(105));
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 105), 1u);
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 102), 0u);
    // A second Down goes from 105 back to 102, so the move wraps inside the group.
    c.type(VKey::down);
    EXPECT_EQ(GetFocus(), c.item(102));
    EXPECT_EQ(IsDlgButtonChecked(c.dlg, 102), 1u);
    ASSERT_EQ(commands().size(), 2u);
    EXPECT_EQ(commands()[0].id, 105);
    EXPECT_EQ(commands()[1].id, 102);
}

// The recording procedure treats IDOK and IDCANCEL like other commands and leaves the dialog open,
// so each key shows up purely as a recorded id.
TEST(Keyboard, EnterEscAndSpace)
{
    const struct {
        const char* name;
        int focus;
        VKey key;
        int command;  // 0: none
    } rows[] = {
        {"Enter on the check box", 203, VKey::enter, IDOK},
        {"Esc anywhere", 203, VKey::escape, IDCANCEL},
        {"Enter on a push button", 207, VKey::enter, 207},
        {"Space on a push button", 208, VKey::space, 208},
        {"Space on the check box", 203, VKey::space, 203},
        {"a letter", 203, static_cast<VKey>('Q'), 0},
    };
    for (const auto& row : rows) {
        Core c;
        c.start();
        SetFocus(c.item(row.focus));
        commands().clear();
        c.type(row.key);
        if (row.command == 0) {
            EXPECT_TRUE(commands().empty()) << row.name;
        } else {
            // Exactly one command per key: Space is a press and a release, yet must not count
            // twice.
            ASSERT_EQ(commands().size(), 1u) << row.name;
            EXPECT_EQ(commands()[0].id, row.command) << row.name;
        }
    }
}

// --- The message box ----------------------------------------------------------------

TEST(MessageBox, YesAndNoByMouseKeysAndTheFrame)
{
    enum class How { click_yes, click_no, key_n, key_y, enter, close };
    const struct {
        How how;
        int result;
    } rows[] = {{How::click_yes, IDYES}, {How::click_no, IDNO}, {How::key_n, IDNO},
                {How::key_y, IDYES},     {How::enter, IDYES},   {How::close, IDNO}};
    for (const auto& row : rows) {
        Core c;
        // This body replaces run_dialog(), so c.dlg stays 0 and the buttons are looked up through
        // the box's own handle. The value MessageBox returns becomes the session's exit code.
        c.start([] { return MessageBox(0, "Really?", "Question", MB_YESNO); });
        ASSERT_TRUE(c.session().running());
        std::vector<NativeId> ours = c.desk.our_windows();
        ASSERT_EQ(ours.size(), 1u);
        HWND box = winsys::handle_of(ours.back());
        char caption[32];
        GetWindowText(box, caption, sizeof caption);
        EXPECT_STREQ(caption, "Question");
        // Esc does nothing: a yes-or-no question has no Cancel.
        c.type(VKey::escape);
        // Still running means MessageBox has not returned, so the box is there for the answer
        // below.
        ASSERT_TRUE(c.session().running());
        switch (row.how) {
        case How::click_yes:
        case How::click_no:
            c.desk.click(Core::centre(
                Core::screen_rect(GetDlgItem(box, row.how == How::click_yes ? IDYES : IDNO))));
            break;
        case How::key_n: c.desk.type(static_cast<VKey>('N')); break;
        case How::key_y: c.desk.type(static_cast<VKey>('Y')); break;
        case How::enter: c.desk.type(VKey::enter); break;
        case How::close: c.desk.request_close(ours.back()); break;
        }
        c.settle();
        // The exit code is the answer only once the body has returned, so a box left open ends the
        // test here.
        ASSERT_FALSE(c.session().running()) << static_cast<int>(row.how);
        EXPECT_EQ(c.session().exit_code(), row.result) << static_cast<int>(row.how);
    }
}

}  // namespace
