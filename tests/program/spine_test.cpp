// The program's spine: the command line, the dialog procedure layer, the two
// dialog layouts, the main dialog's commands and keys, and the About box.
#include <cstring>
#include <filesystem>

#include "winsys/painter.h"
#include "zandrel_fixture.h"

namespace {

using namespace zt;

// --- The command line --------------------------------------------------------

struct CmdRow {
    const char* cmdline;
    const char* title;
    int on_top;
    // 1 moves the target out of the way and is the value without a switch; 0, set by /QUORRIN,
    // hides it.
    int hide_move;
    // The defaults let rows that name neither /MONITOR nor /WORKAREA stop after four values and
    // still have both flags checked to be 0.
    int monitor = 0;
    int work_area = 0;
};

// The title ends at the first slash, whether or not a switch follows, so "Either/Or" gives
// "Either". One space before the slash goes with it: "Clock  /ONTOP" has two and keeps "Clock "
// with one. Switches match in either case and by their beginning, so /ONTOPX counts as /ONTOP,
// while a word without its slash stays part of the title. The row with percent signs shows that
// the title is taken literally, not as a format.
TEST(CommandLine, TitleAndSwitches)
{
    const CmdRow rows[] = {
        {"", "", 0, 1},
        {"Clock", "Clock", 0, 1},
        {"Clock /ONTOP", "Clock", 1, 1},
        {"Clock/quorrin", "Clock", 0, 0},
        {"Clock  /ONTOP", "Clock ", 1, 1},
        {"/ONTOP", "", 1, 1},
        {"My Clock /QuOrRiN/onTop", "My Clock", 1, 0},
        {"Either/Or", "Either", 0, 1},
        {"Clock /ONTOPX", "Clock", 1, 1},
        {"Clock ONTOP", "Clock ONTOP", 0, 1},
        {"Clock /QUORRINS and more", "Clock", 0, 0},
        {"100% %s done", "100% %s done", 0, 1},
        {"Clock /MONITOR", "Clock", 0, 1, 1, 0},
        {"Clock/workarea", "Clock", 0, 1, 0, 1},
        {"My Clock /WorkArea /ontop/Monitor", "My Clock", 1, 1, 1, 1},
        {"/MONITORS", "", 0, 1, 1, 0},
        {"Clock MONITOR WORKAREA", "Clock MONITOR WORKAREA", 0, 1, 0, 0},
    };
    for (const CmdRow& row : rows) {
        // The parser leaves its results in globals, so every row starts from the reset state; a
        // switch found by one row must not show up in the next.
        ResetTrackerState();
        ParseCommandLine(row.cmdline);
        EXPECT_STREQ(szWinName, row.title) << "command line '" << row.cmdline << "'";
        EXPECT_EQ(OnTop, row.on_top) << "command line '" << row.cmdline << "'";
        EXPECT_EQ(HideMove, row.hide_move) << "command line '" << row.cmdline << "'";
        EXPECT_EQ(UseMonitor, row.monitor) << "command line '" << row.cmdline << "'";
        EXPECT_EQ(UseWorkArea, row.work_area) << "command line '" << row.cmdline << "'";
    }
}

TEST(CommandLine, LongerThanTheTitleBufferIsCutAndStillSeesItsSwitches)
{
    // The title keeps its first 255 bytes; the switches are found in the whole line.
    const std::string title(300, 'w');
    ResetTrackerState();
    // The line is 316 bytes long, 300 of title and 16 of switches, so both switches lie wholly
    // beyond the 255 bytes that are kept.
    ParseCommandLine((title + " /QUORRIN /ONTOP").c_str());
    EXPECT_EQ(std::string(szWinName), title.substr(0, 255));
    EXPECT_EQ(OnTop, 1);
    EXPECT_EQ(HideMove, 0);
}

// --- Start-up -----------------------------------------------------------------

TEST(StartUp, UnattachedWordingDisabledUnattachAndSystemMenu)
{
    Zandrel z;
    z.start();
    ASSERT_TRUE(z.running());
    EXPECT_EQ(Zandrel::caption(z.dlg()), "Zandrel");
    EXPECT_EQ(Zandrel::caption(z.icon()), "Zandrel");
    EXPECT_EQ(z.text(250), "Move Cursor Over Desired\r\nWindow Title Bar And Press F7");
    EXPECT_EQ(z.text(252), "Command Line Options are:\r\nTITLE (of Window), /QUORRIN, /ONTOP");
    EXPECT_EQ(z.text(260), "-None-");
    EXPECT_FALSE(z.enabled(201));
    EXPECT_FALSE(z.checked(203));
    EXPECT_TRUE(IsWindowVisible(z.dlg()));
    EXPECT_FALSE(IsWindowVisible(z.icon()));
    // The icon window owns the dialog, although it stays hidden until the tool is minimized.
    EXPECT_EQ(GetWindow(z.dlg(), GW_OWNER), z.icon());

    // The system menu ends with a separator and "About..." as command 10.
    HMENU menu = GetSystemMenu(z.dlg(), FALSE);
    const int n = GetMenuItemCount(menu);
    // Guards the index n - 2 below, which would be negative on a shorter menu.
    ASSERT_GE(n, 2);
    // A separator reports the id 0, which tells it from a command.
    EXPECT_EQ(GetMenuItemID(menu, n - 2), 0u);
    EXPECT_EQ(GetMenuItemID(menu, n - 1), 10u);
    char item[32];
    GetMenuString(menu, 10, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "About...");
}

// 102 is "Move It" and 105 "Quorrin". The buttons must be each other's opposite in every row, and
// /ONTOP alone must leave the mode at moving. "Nothing /quorrin" names a window that is not on the
// desktop: the mode is taken from the switch all the same.
TEST(StartUp, TheRadioButtonOfTheModeIsChecked)
{
    const struct {
        const char* cmdline;
        bool move_it;
    } rows[] = {{"", true}, {"/QUORRIN", false}, {"Nothing /quorrin", false}, {"/ONTOP", true}};
    for (const auto& row : rows) {
        Zandrel z;
        z.start(row.cmdline);
        EXPECT_EQ(z.checked(102), row.move_it) << row.cmdline;
        EXPECT_EQ(z.checked(105), !row.move_it) << row.cmdline;
    }
}

// --- The dialog procedure layer -------------------------------------------------

constexpr UINT kUnhandled = WM_USER + 77;

// A dialog procedure answers on two channels: its return value says whether the message was
// handled, and the message's own result goes into DWL_MSGRESULT. The test sends one message that
// the dialog declines and one that it handles, and checks both channels and the count of default
// processing.
TEST(DialogLayer, MainDialogProtocol)
{
    Zandrel z;
    z.start();
    // WM_INITDIALOG returned TRUE, so the dialog manager gave the focus to the
    // first tab stop (Unattach is disabled: the check box).

    winsys::reset_default_processing_counts();
    SendMessage(z.dlg(), kUnhandled, 0, 0);
    // Exactly one: the declined message must reach the default processing, and must not go round
    // through the dialog procedure and reach it again. The recursion flag has to be back at 0
    // afterwards, ready for the next message.
    EXPECT_EQ(winsys::default_processing_count(kUnhandled), 1u);
    EXPECT_EQ(bRecursing, 0);

    // A leftover value goes in first, so that the 0 read back proves that handling the message
    // wrote the result.
    SetWindowLong(z.dlg(), DWL_MSGRESULT, 1234);
    EXPECT_EQ(X_OLDDLGPROC(z.dlg(), WM_TIMER, uTimerID, 0), TRUE);
    EXPECT_EQ(GetWindowLong(z.dlg(), DWL_MSGRESULT), 0);
    EXPECT_EQ(winsys::default_processing_count(WM_TIMER), 0u);
}

TEST(DialogLayer, AboutBoxProtocol)
{
    Zandrel z;
    z.start();
    z.click(208);
    HWND about = z.newest_box();
    ASSERT_NE(about, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(about, IDOK));

    winsys::reset_default_processing_counts();
    SendMessage(about, kUnhandled, 0, 0);
    EXPECT_EQ(winsys::default_processing_count(kUnhandled), 1u);
    EXPECT_EQ(ABOUT_OLDDLGPROC(about, WM_INITDIALOG, 0, 0), TRUE);

    SetWindowLong(about, DWL_MSGRESULT, 99);
    // None of the box's controls has the id 4711, yet the command is handled and ends the box. The
    // result is read before settle() runs the messages that are still waiting.
    EXPECT_EQ(ABOUT_OLDDLGPROC(about, WM_COMMAND, 4711, 0), TRUE);
    EXPECT_EQ(GetWindowLong(about, DWL_MSGRESULT), 0);
    z.settle();
    EXPECT_FALSE(IsWindow(about));
}

// --- Layout ---------------------------------------------------------------------------

struct ControlRow {
    // Written as in the template; expect_layout() lowers its case before comparing, because
    // class_name() is expected to give lower case.
    const char* cls;
    int id;
    Rect px;  // in the dialog's client area, at scale 1
    // Null skips the comparison, for the two texts that the start-up test checks; "" demands an
    // empty caption.
    const char* text;
};

// The layout at `scale`: every pixel figure of the rows times the scale.
void expect_layout(HWND dialog, const ControlRow* rows, size_t count, int width, int height,
                   int scale)
{
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, width * scale);
    EXPECT_EQ(client.bottom, height * scale);
    // Follows the child windows in their sibling order, which must be the template's. Matching by
    // position rather than by id is needed because ids repeat: the main dialog has two controls
    // with the id 101, and several texts share -1.
    HWND c = GetWindow(dialog, GW_CHILD);
    for (size_t i = 0; i < count; ++i, c = GetWindow(c, GW_HWNDNEXT)) {
        // ASSERT returns from this helper only, so after a missing control the calling test still
        // goes on with its next steps.
        ASSERT_NE(c, 0) << "control " << i << " missing";
        const ControlRow& row = rows[i];
        std::string cls = row.cls;
        // The cast to unsigned char matters because std::tolower is undefined for negative values
        // other than EOF.
        for (char& ch : cls) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(winsys::class_name(c), cls) << "control " << i;
        EXPECT_EQ(GetDlgCtrlID(c), row.id) << "control " << i;
        // For example, button 201 at {188, 246, 266, 278} is expected at {376, 492, 532, 556} at
        // scale 2.
        const Rect px{row.px.left * scale, row.px.top * scale, row.px.right * scale,
                      row.px.bottom * scale};
        EXPECT_EQ(winsys::client_rect_in_top(c), px)
            << "control " << i << " id " << row.id << " at scale " << scale;
        EXPECT_TRUE(IsWindowVisible(c)) << "control " << i;
        if (row.text) {
            EXPECT_EQ(Zandrel::caption(c), row.text) << "control " << i;
        }
    }
}

// The sizes are those of the client area: 286 x 318 at scale 1 and 572 x 636 at scale 2. The scale
// is set before start(), so the dialog is created at it rather than changed afterwards.
TEST(Layout, MainDialogControlsInTemplateOrderAtTwoPixelsPerUnitTimesTheScale)
{
    const ControlRow rows[] = {
        {"BorShade", 101, {10, 10, 274, 56}, ""},
        {"static", 250, {16, 18, 270, 54}, nullptr},
        {"static", 252, {14, 96, 268, 132}, nullptr},
        {"BorShade", 103, {42, 182, 242, 186}, ""},
        {"BorShade", 104, {88, 62, 274, 88}, ""},
        {"static", -1, {10, 66, 80, 82}, "WINDOW->"},
        {"static", 260, {94, 66, 268, 84}, "-None-"},
        {"BorShade", 101, {10, 94, 274, 134}, ""},
        {"BorBtn", 201, {188, 246, 266, 278}, ""},
        {"BorCheck", 203, {38, 154, 246, 174}, "Make Window Always On Top"},
        {"BorBtn", 202, {16, 246, 68, 280}, ""},
        {"BorShade", 106, {10, 244, 274, 282}, ""},
        {"BorBtn", 207, {74, 246, 124, 278}, ""},
        {"BorBtn", 208, {132, 246, 182, 278}, ""},
        {"BorRadio", 102, {106, 190, 176, 210}, "Move It"},
        {"BorRadio", 105, {106, 212, 176, 232}, "Quorrin"},
        {"BorShade", 107, {34, 146, 250, 238}, ""},
    };
    for (int scale : {1, 2}) {
        Zandrel z;
        z.desk.set_scale(scale);
        z.start();
        expect_layout(z.dlg(), rows, std::size(rows), 286, 318, scale);
    }
}

// The same check for the box that button 208 opens. Clicking OK afterwards at both scales shows
// that the place where the button is drawn is also the place where it takes the mouse.
TEST(Layout, AboutBoxControlsInTemplateOrder)
{
    const ControlRow rows[] = {
        {"static", -1, {34, 20, 288, 36}, "Zandrel"},
        {"static", -1, {116, 68, 208, 82}, "version 1.0"},
        {"BorShade", 101, {28, 16, 296, 272}, ""},
        {"BorShade", 102, {96, 282, 230, 306}, ""},
        {"BorShade", 103, {132, 312, 190, 350}, ""},
        {"BorShade", 104, {18, 26, 20, 298}, ""},
        {"BorShade", 104, {306, 28, 308, 298}, ""},
        {"BorBtn", 1, {134, 314, 184, 346}, ""},
        {"BorShade", 105, {36, 86, 288, 90}, ""},
        {"BorShade", 105, {36, 160, 288, 164}, ""},
        {"BorShade", 106, {18, 310, 66, 342}, ""},
        {"BorShade", 106, {256, 312, 304, 344}, ""},
    };
    for (int scale : {1, 2}) {
        Zandrel z;
        z.desk.set_scale(scale);
        z.start();
        z.click(208);
        HWND about = z.newest_box();
        ASSERT_NE(about, 0);
        EXPECT_EQ(Zandrel::caption(about), "About");
        expect_layout(about, rows, std::size(rows), 324, 358, scale);
        // Its OK button closes it where it shows.
        z.click(about, IDOK);
        EXPECT_FALSE(IsWindow(about)) << "scale " << scale;
    }
}

// --- Commands and keys ------------------------------------------------------------------

TEST(MainDialog, EnterAndEscDoNothing)
{
    Zandrel z;
    z.start();
    // Both keys go to the same running program, so Esc is also tried on whatever Enter left
    // behind. Neither may close or hide the dialog, toggle the check box 203, change the mode or
    // attach a target.
    for (VKey key : {VKey::enter, VKey::escape}) {
        z.type(key);
        z.ticks();
        EXPECT_TRUE(z.running());
        EXPECT_TRUE(IsWindowVisible(z.dlg()));
        EXPECT_FALSE(z.checked(203));
        EXPECT_TRUE(z.checked(102));
        EXPECT_EQ(HideMove, 1);
        EXPECT_EQ(z.text(260), "-None-");
    }
}

// Goes to hiding and back, because moving is already the mode at start: a click on 102 alone would
// prove nothing.
TEST(MainDialog, RadioButtonsChangeOnlyTheMode)
{
    Zandrel z;
    z.start();
    z.click(105);
    EXPECT_EQ(HideMove, 0);
    EXPECT_TRUE(z.checked(105));
    EXPECT_FALSE(z.checked(102));
    z.click(102);
    EXPECT_EQ(HideMove, 1);
    EXPECT_TRUE(z.checked(102));
    EXPECT_FALSE(z.checked(105));
}

TEST(MainDialog, MinimizeFoldsTheToolIntoItsIcon)
{
    const struct {
        const char* how;
        bool by_system_command;
    } rows[] = {{"button 207", false}, {"SC_MINIMIZE", true}};
    for (const auto& row : rows) {
        Zandrel z;
        z.start();
        if (row.by_system_command) {
            // Posted, not sent, so the command waits in the message queue until settle() runs it.
            PostMessage(z.dlg(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            z.settle();
        } else {
            z.click(207);
        }
        EXPECT_FALSE(IsWindowVisible(z.dlg())) << row.how;
        EXPECT_TRUE(IsWindowVisible(z.icon())) << row.how;
        EXPECT_TRUE(IsIconic(z.icon())) << row.how;
        // IsIconic() gives the program's view of the window; this asks the desktop, which must
        // agree that it is minimized.
        EXPECT_EQ(z.desk.state(winsys::native_of(z.icon()))->placement,
                  winsys::Placement::minimized)
            << row.how;
    }
}

// --- The About box ---------------------------------------------------------------------

TEST(AboutBox, EveryWayOfClosingItEndsIt)
{
    enum class How { ok_click, enter, escape, system_close };
    // Each way gets a program of its own, since the box is gone after the first. Besides the box
    // closing, its owner must be enabled again, or the main dialog would stay dead to input, and
    // the program must keep running.
    for (How how : {How::ok_click, How::enter, How::escape, How::system_close}) {
        Zandrel z;
        z.start();
        z.click(208);
        HWND about = z.newest_box();
        ASSERT_NE(about, 0);
        EXPECT_FALSE(IsWindowEnabled(z.dlg()));  // the owner waits while the box is open
        switch (how) {
        case How::ok_click: z.click(about, IDOK); break;
        case How::enter: z.type(VKey::enter); break;
        case How::escape: z.type(VKey::escape); break;
        case How::system_close:
            // The close request comes from the desktop and is addressed to the native window, as
            // when the user closes the box by its frame.
            z.desk.request_close(winsys::native_of(about));
            z.settle();
            break;
        }
        EXPECT_FALSE(IsWindow(about)) << static_cast<int>(how);
        EXPECT_TRUE(IsWindowEnabled(z.dlg())) << static_cast<int>(how);
        EXPECT_TRUE(z.running());
    }
}

TEST(AboutBox, SystemCommandTenOpensTheSameBox)
{
    Zandrel z;
    z.start();
    PostMessage(z.dlg(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    z.settle();
    HWND about = z.newest_box();
    ASSERT_NE(about, 0);
    EXPECT_EQ(Zandrel::caption(about), "About");
    // The About layout begins with a text of id -1, the main dialog with 101, so this tells the
    // box by its contents as well as by its caption.
    EXPECT_EQ(GetDlgCtrlID(GetWindow(about, GW_CHILD)), -1);
    z.type(VKey::escape);
    EXPECT_FALSE(IsWindow(about));
}

// The open box disables the main dialog, but the dialog's timer must still be served. The proof is
// a whole dodge: the cursor goes to 350, 250, the centre of the 100 x 100 target, and after the
// ticks the target sits in the top left corner at 0, 0.
TEST(AboutBox, TimersKeepTickingWhileItIsOpen)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", Rect{300, 200, 400, 300});
    z.start();
    z.pick_at(z.title_bar(clock));
    // Takes the cursor off the target first, so that the later move onto it is a fresh entry made
    // while the box is open.
    z.desk.set_cursor(Point{630, 470});
    z.ticks();
    ASSERT_EQ(executeMode, MODE_WATCH);
    z.click(208);
    ASSERT_NE(z.newest_box(), 0);
    z.desk.set_cursor(Point{350, 250});
    z.ticks();
    EXPECT_EQ(z.outer(clock), (Rect{0, 0, 100, 100}));
}

// --- The picture -------------------------------------------------------------------------

TEST(Screenshot, MainDialogOnTheSimulatedScreen)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", Rect{380, 60, 600, 260});
    z.start();
    z.ticks();
    const std::filesystem::path png = std::filesystem::path(ZANDREL_BINARY_DIR) / "main_dialog.png";
    ASSERT_TRUE(z.desk.write_png(png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    // The face is grey, and the recessed panel around the status line has its
    // dark top edge.
    const Rect r = Zandrel::screen_rect(GetDlgItem(z.dlg(), 101));
    // Two controls have the id 101; GetDlgItem() gives the first, the panel around the status
    // line. The sample lies 20 pixels in, away from the corner where the edges meet.
    EXPECT_EQ(z.desk.screen_pixel(Point{r.left + 20, r.top}), 0x808080u);
    // The bottom of a rectangle is exclusive, so the last row of the panel, its light edge, is at
    // bottom - 1.
    EXPECT_EQ(z.desk.screen_pixel(Point{r.left + 20, r.bottom - 1}), 0xFFFFFFu);

    // Attached: the hint's one long line wraps inside its panel.
    z.pick_at(z.title_bar(clock));
    z.desk.set_cursor(Point{320, 470});
    z.ticks();
    // Painting is deferred, so the changed hint must be drawn before its pixels are read.
    winsys::paint_all();
    const Rect hint = winsys::client_rect_in_top(GetDlgItem(z.dlg(), 252));
    winsys::Surface* pixels = winsys::surface_of(z.dlg());
    ASSERT_NE(pixels, nullptr);
    int rows_with_ink = 0;
    // Counts the pixel rows of the hint that hold at least one black pixel; the inner loop stops
    // at the first. The hint is 36 rows high, and a single line of text would not put ink in more
    // than 12 of them.
    for (int y = hint.top; y < hint.bottom; ++y) {
        bool ink = false;
        for (int x = hint.left; x < hint.right && !ink; ++x) ink = pixels->pixel(x, y) == 0;
        rows_with_ink += ink;
    }
    EXPECT_GT(rows_with_ink, 12);  // more than one line of text
    EXPECT_TRUE(
        z.desk.write_png((std::filesystem::path(ZANDREL_BINARY_DIR) / "attached.png").string()));

    z.click(208);
    ASSERT_NE(z.newest_box(), 0);
    EXPECT_TRUE(
        z.desk.write_png((std::filesystem::path(ZANDREL_BINARY_DIR) / "about_box.png").string()));
}

}  // namespace
