// The tracker on the simulated desktop: attaching, the dodge in both modes,
// CTRL, minimised and maximised targets, a vanished target, the command-line
// attach, Unattach, always on top, both ways of closing, and the icon.
#include "zandrel_fixture.h"

namespace {

using namespace zt;
using winsys::Placement;

// The main dialog covers the left half of the screen, from 28, 34 to about
// 320, 380; the target lies to the right of it.
constexpr Rect kClockRect{400, 150, 500, 230};  // 100 x 80
// With a 100 x 80 target on the 640 x 480 screen the lower corners begin at y 400 and cover x 0 to
// 100 and 540 to 640, so x 320 falls between them, and y 470 is below the dialog. A test that uses
// a much wider target has to check this point again, or leaving the target would count as staying
// in it.
constexpr Point kAway{320, 470};                // bare desktop, clear of every corner

// A desktop with one window, "Clock", and the program attached to it by F7 and
// watching (the cursor has left the window once).
struct Attached {
    Zandrel z;
    NativeId clock = 0;

    // The order matters: the window must exist before F7 can pick it, and the pick ends in
    // MODE_ATTACHED with the cursor still on the title bar. Only the tick with the cursor at kAway
    // turns that into MODE_WATCH, the state in which an entry makes the target dodge.
    explicit Attached(const std::string& cmdline = "")
    {
        clock = z.desk.add_window("Clock", kClockRect);
        z.start(cmdline);
        z.pick_at(z.title_bar(clock));
        z.desk.set_cursor(kAway);
        z.ticks();
    }

    // Moves the cursor into the target's middle and lets one tick pass.
    void enter()
    {
        // The rectangle is read anew at each call, so entering also works after a dodge has put
        // the target in a corner. In move mode this tick leaves MODE_DODGED behind, and it takes a
        // further tick to come back to MODE_WATCH.
        z.desk.set_cursor(Zandrel::centre(z.outer(clock)));
        z.ticks();
    }
    // The tick that sees the cursor outside ends a dodge, a bypass or the wait after a pick. In
    // hide mode it is also the one that shows the target again.
    void leave()
    {
        z.desk.set_cursor(kAway);
        z.ticks();
    }
};

// The program keeps its target as an HWND in fWndw, while the desktop names windows by NativeId;
// this converts the second into the first so that a test can compare them.
HWND handle(NativeId w) { return winsys::handle_of(w); }

// --- The state table ---------------------------------------------------------------

TEST(Tracker, EveryRowOfTheStateTable)
{
    enum class Cursor { inside, outside };
    // Each row is one step of the state machine: the state before, what the tick finds, and the
    // state after. The pair of "dodged, still in" cases shows the difference between the modes:
    // move mode returns to watching after one tick even under the cursor, while hide mode waits
    // until the cursor has left. A value outside the known states must come through unchanged.
    const struct {
        const char* name;
        int from;
        Cursor cursor;
        bool ctrl;
        bool gone;
        bool move_mode;
        int to;
    } rows[] = {
        {"attached, cursor left", MODE_ATTACHED, Cursor::outside, false, false, true, MODE_WATCH},
        {"attached, cursor still in", MODE_ATTACHED, Cursor::inside, false, false, true,
         MODE_ATTACHED},
        {"watch, target gone", MODE_WATCH, Cursor::inside, false, true, true, MODE_PICK},
        {"watch, entered with CTRL", MODE_WATCH, Cursor::inside, true, false, true, MODE_BYPASS},
        {"watch, entered", MODE_WATCH, Cursor::inside, false, false, true, MODE_DODGED},
        {"watch, outside", MODE_WATCH, Cursor::outside, false, false, true, MODE_WATCH},
        {"bypass, left", MODE_BYPASS, Cursor::outside, false, false, true, MODE_WATCH},
        {"bypass, still in", MODE_BYPASS, Cursor::inside, false, false, true, MODE_BYPASS},
        {"dodged, move mode", MODE_DODGED, Cursor::inside, false, false, true, MODE_WATCH},
        {"dodged, hide mode, left", MODE_DODGED, Cursor::outside, false, false, false, MODE_WATCH},
        {"dodged, hide mode, still in", MODE_DODGED, Cursor::inside, false, false, false,
         MODE_DODGED},
        {"out of range", 7, Cursor::inside, false, false, true, 7},
    };
    for (const auto& row : rows) {
        // A new program for each row, since a tick can move, hide or drop the target and the next
        // row must not inherit that.
        Attached a;
        a.z.desk.set_cursor(row.cursor == Cursor::inside ? Zandrel::centre(kClockRect) : kAway);
        if (row.ctrl) a.z.desk.press(Key::control);
        if (row.gone) a.z.desk.destroy_window(a.clock);
        // HideMove is 1 for move mode and 0 for hide mode. The mode and the state are written
        // straight into the program's globals, after the constructor has brought it to MODE_WATCH,
        // so that a row can begin in a state without the events that lead there.
        HideMove = row.move_mode ? 1 : 0;
        executeMode = row.from;
        // Exactly one tick. With a second one "dodged, move mode" would go from MODE_WATCH on to
        // MODE_DODGED again, because the cursor is still inside.
        a.z.ticks();
        EXPECT_EQ(executeMode, row.to) << row.name;
    }
}

// --- Attaching ------------------------------------------------------------------

TEST(Attach, F7OverATitleBarAttachesThatWindowAndLabelsTheDialog)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start();
    z.pick_at(z.title_bar(clock));
    EXPECT_EQ(fWndw, handle(clock));
    EXPECT_EQ(executeMode, MODE_ATTACHED);
    EXPECT_EQ(z.text(250), "Zandrel is now attached");
    EXPECT_EQ(z.text(260), "Clock");
    EXPECT_EQ(Zandrel::caption(z.dlg()), "Zandrel -> Clock");
    EXPECT_EQ(Zandrel::caption(z.icon()), "Zandrel -> Clock");
    EXPECT_TRUE(z.enabled(201));
    // Text 252 still shows the start-up hint here; the advice about CTRL replaces it when the
    // cursor leaves the target and watching begins.
    EXPECT_EQ(z.text(252), "Command Line Options are:\r\nTITLE (of Window), /QUORRIN, /ONTOP");
}

// F7 takes the innermost window under the cursor: a child where there is one, else the top-level
// window itself. The caption of our own dialog is the exception and picks nothing.
TEST(Attach, WhatF7Finds)
{
    enum class Over { main_dialog_caption, dialog_control, client_child, client_without_child };
    for (Over over : {Over::main_dialog_caption, Over::dialog_control, Over::client_child,
                      Over::client_without_child}) {
        Zandrel z;
        NativeId app = z.desk.add_window("Editor", Rect{340, 200, 620, 400});
        // The child's rectangle is given relative to its parent, so the test asks z.outer(pane)
        // for the place on the screen when it aims the cursor.
        NativeId pane = z.desk.add_child(app, "Pane", Rect{10, 10, 110, 60});
        z.start();
        Point at;
        switch (over) {
        case Over::main_dialog_caption: {
            const Rect r = Zandrel::screen_rect(z.dlg());
            at = Point{r.left + 30, r.top + winsys::sim::kBorder + 4};
            break;
        }
        case Over::dialog_control:
            at = Zandrel::centre(Zandrel::screen_rect(GetDlgItem(z.dlg(), 202)));
            break;
        case Over::client_child: at = Point{z.outer(pane).left + 5, z.outer(pane).top + 5}; break;
        // Inside the editor, which spans 340 to 620 by 200 to 400, but right of the 100 wide pane
        // that begins near x 350, so no child is hit.
        case Over::client_without_child: at = Point{500, 350}; break;
        }
        z.pick_at(at);
        const int row = static_cast<int>(over);
        switch (over) {
        case Over::main_dialog_caption:
            EXPECT_EQ(executeMode, MODE_PICK);
            EXPECT_EQ(z.text(260), "-None-");
            // fWndw is looked at after one more tick in pick mode, as in the Unattach test below;
            // the state and the text are already right before it.
            z.ticks();
            EXPECT_EQ(fWndw, 0);
            break;
        // Unlike the dialog's caption, a control on the dialog is accepted as a target, here
        // button 202.
        case Over::dialog_control:
            EXPECT_EQ(executeMode, MODE_ATTACHED) << row;
            EXPECT_EQ(fWndw, GetDlgItem(z.dlg(), 202));
            break;
        case Over::client_child:
            EXPECT_EQ(executeMode, MODE_ATTACHED) << row;
            EXPECT_EQ(winsys::native_of(fWndw), pane);
            EXPECT_EQ(z.text(260), "Pane");
            break;
        case Over::client_without_child:
            EXPECT_EQ(executeMode, MODE_ATTACHED) << row;
            EXPECT_EQ(winsys::native_of(fWndw), app);
            break;
        }
    }
}

// A child is positioned relative to its parent, yet the corners are those of the screen. The pane
// is 100 x 50, so the first corner must read 0, 0, 100, 50 in screen coordinates, and Unattach
// must find the way back to the place read before the pick.
TEST(Attach, AChildTargetDodgesToTheScreenCornerAndGoesBackWhereItWas)
{
    Zandrel z;
    NativeId app = z.desk.add_window("Editor", Rect{340, 200, 620, 400});
    NativeId pane = z.desk.add_child(app, "Pane", Rect{10, 10, 110, 60});
    z.start();
    const Rect at_attach = z.outer(pane);
    z.pick_at(Point{at_attach.left + 5, at_attach.top + 5});
    ASSERT_EQ(winsys::native_of(fWndw), pane);
    z.desk.set_cursor(kAway);
    z.ticks();
    z.desk.set_cursor(Zandrel::centre(at_attach));
    z.ticks();
    EXPECT_EQ(z.outer(pane), (Rect{0, 0, 100, 50}));
    z.click(201);
    EXPECT_EQ(z.outer(pane), at_attach);
}

TEST(Attach, AFreshTargetWaitsUntilTheCursorHasLeftIt)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start();
    z.pick_at(z.title_bar(clock));
    // The cursor moves from the title bar to the middle, still inside the target, so five ticks
    // change nothing. Without this wait a window would jump away at the moment it is picked.
    z.desk.set_cursor(Zandrel::centre(kClockRect));
    z.ticks(5);
    EXPECT_EQ(z.outer(clock), kClockRect);
    EXPECT_EQ(executeMode, MODE_ATTACHED);
    z.desk.set_cursor(kAway);
    z.ticks();
    EXPECT_EQ(executeMode, MODE_WATCH);
    EXPECT_EQ(z.text(252), "To use Window: Hold CTRL key and move Cursor over Window");
    z.desk.set_cursor(Zandrel::centre(kClockRect));
    z.ticks();
    EXPECT_EQ(z.outer(clock), (Rect{0, 0, 100, 80}));
}

// Joins `times` copies of the bytes of `piece`. With one whole character as the piece, the count
// is a number of characters and not of bytes, which is what the expected titles below rely on.
std::string repeat(std::string_view piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// The title is text, cut at 39 characters (whole UTF-8 sequences of one to
// four bytes), made valid and put on one line, alike in both captions and in
// text 260.
TEST(Attach, TitlesAreTextCutTo39CharactersOnOneLine)
{
    const std::string kana = "\xE3\x81\x82";       // U+3042, three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
    // U+FFFD, three bytes, which stands in the shown title for a bad byte or for a sequence that
    // breaks off.
    const std::string fffd = "\xEF\xBF\xBD";
    // The mixed row counts as follows: "ab" is 2 characters, twelve rounds of three make 36 more,
    // and one kana reaches 39. In the row of controls, each run of them becomes a single space: CR
    // LF gives one, and so do the bytes 01 and 7F together. The literal is split after 7F because
    // the f of "four" would otherwise be read as another hex digit.
    const struct {
        const char* name;
        std::string title;
        std::string shown;
    } rows[] = {
        {"formats are text", "100% %s %d %n done", "100% %s %d %n done"},
        {"ASCII", std::string(60, 'x'), std::string(39, 'x')},
        {"two bytes a character", repeat("\xC3\xA9", 60), repeat("\xC3\xA9", 39)},
        {"Japanese", repeat(kana, 50), repeat(kana, 39)},
        {"four bytes a character", repeat(emoji, 50), repeat(emoji, 39)},
        {"mixed widths", "ab" + repeat(kana + emoji + "\xC3\xA9", 20),
         "ab" + repeat(kana + emoji + "\xC3\xA9", 12) + kana},
        {"not UTF-8", "Bad\xFFname", "Bad" + fffd + "name"},
        {"cut short inside a character", "ends in \xE3\x81", "ends in " + fffd},
        {"39 replacements where 50 bytes are bad", std::string(50, '\x80'), repeat(fffd, 39)},
        {"newlines and controls on one line",
         "one\r\ntwo\tthree\x01\x7F"
         "four\xC2\x85",
         "one two three four "},
        {"a megabyte", std::string(1 << 20, 'm'), std::string(39, 'm')},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        Zandrel z;
        NativeId w = z.desk.add_window(row.title, kClockRect);
        z.start();
        z.pick_at(z.title_bar(w));
        EXPECT_EQ(z.text(260), row.shown) << row.name;
        EXPECT_EQ(Zandrel::caption(z.dlg()), "Zandrel -> " + row.shown) << row.name;
        EXPECT_EQ(Zandrel::caption(z.icon()), "Zandrel -> " + row.shown) << row.name;
    }
}

// --- Move mode ---------------------------------------------------------------------

TEST(MoveMode, CornerCycleWithTheSizeAtAttachContinuedByTheNextTarget)
{
    Attached a;
    // A size change after attach does not change the size the corners use.
    a.z.desk.move(a.clock, Rect{200, 150, 350, 300});
    // For 100 x 80 on a 640 x 480 screen the far corners start at x 540 and y 400. The target goes
    // down the left side, across the bottom and up the right side; the fifth entry shows that the
    // cycle starts over at the top left.
    const Rect corners[] = {{0, 0, 100, 80},
                            {0, 400, 100, 480},
                            {540, 400, 640, 480},
                            {540, 0, 640, 80},
                            {0, 0, 100, 80}};
    for (const Rect& corner : corners) {
        a.enter();
        EXPECT_EQ(a.z.outer(a.clock), corner);
        EXPECT_EQ(executeMode, MODE_DODGED);
        a.leave();
        EXPECT_EQ(executeMode, MODE_WATCH);
    }
    // Unattach puts it back; the next target goes on from the next corner.
    a.z.click(201);
    // Both place and size come back from attach time, so the 150 x 150 given to the window in
    // between is gone.
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    // Five dodges ended at the top left, so the bottom left is next. At 80 x 40 the new target
    // lands with its top at 480 - 40 = 440, which also shows that the size is taken anew at each
    // pick while the corner count goes on.
    NativeId other = a.z.desk.add_window("Other", Rect{420, 300, 500, 340});
    a.z.pick_at(a.z.title_bar(other));
    a.z.desk.set_cursor(kAway);
    a.z.ticks();
    a.z.desk.set_cursor(Point{460, 320});
    a.z.ticks();
    EXPECT_EQ(a.z.outer(other), (Rect{0, 440, 80, 480}));
}

TEST(MoveMode, ATargetUnderARestingCursorMovesOnEvery200msUntilClear)
{
    // The target already stands in the first corner of the cycle. The first dodge therefore moves
    // it nowhere and the cursor at 5, 5 is still inside, so the program needs a second dodge, two
    // ticks later, to get it clear.
    Zandrel z;
    NativeId w = z.desk.add_window("Corner", Rect{0, 0, 100, 80});
    z.start();
    z.pick_at(z.title_bar(w));
    z.desk.set_cursor(kAway);
    z.ticks();
    z.desk.set_cursor(Point{5, 5});
    // Taken after the attach, so that activations caused by the start and the pick are not
    // counted.
    const size_t before = z.desk.activations().size();
    const Rect expected[] = {
        {0, 0, 100, 80}, {0, 0, 100, 80}, {0, 400, 100, 480}, {0, 400, 100, 480}};
    const int modes[] = {MODE_DODGED, MODE_WATCH, MODE_DODGED, MODE_WATCH};
    for (size_t i = 0; i < std::size(expected); ++i) {
        z.ticks();
        EXPECT_EQ(z.outer(w), expected[i]) << "tick " << i;
        EXPECT_EQ(executeMode, modes[i]) << "tick " << i;
    }
    // Clear of the cursor: the tick back to watching also ran the activation
    // sequence, and nothing moves any more.
    EXPECT_EQ(z.desk.activations().size(), before + 2);
    z.ticks(4);
    EXPECT_EQ(z.outer(w), (Rect{0, 400, 100, 480}));
}

// A window manager that keeps the target where it is (a tiling one, with a
// tiled window): the first move that changes nothing is said once on stderr,
// and the target is tried again at the next entry, not at every tick while
// the cursor rests in it. A move to where it already stands is no refusal.
// Hide mode works there; a new target is said anew.
TEST(MoveMode, ATargetTheWindowManagerKeepsInPlaceIsSaidOnceAndTriedAtEachEntry)
{
    const std::string line =
        "zandrel: the window manager keeps \"Clock\" where it is (is it tiled?); /QUORRIN hides "
        "it instead\n";
    Attached a;
    a.z.desk.keep_in_place(a.clock, true);
    testing::internal::CaptureStderr();
    a.enter();
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    EXPECT_EQ(executeMode, MODE_DODGED);
    // wLocation moves on by one with each attempt, whether or not the window followed, and wraps
    // after four. That makes it a counter of attempts here, where the rectangle cannot tell a
    // refused move from no move at all.
    const int corner = wLocation;
    a.z.ticks(10);  // the cursor rests in it: no more tries
    // A dodge that worked would be back in MODE_WATCH after one tick. After a refusal the state
    // stays MODE_DODGED until the cursor leaves, and this is what stops a new attempt at every
    // second tick.
    EXPECT_EQ(executeMode, MODE_DODGED);
    EXPECT_EQ(wLocation, corner);
    a.leave();
    EXPECT_EQ(executeMode, MODE_WATCH);
    a.enter();  // tried again, said no more
    EXPECT_EQ(wLocation, (corner + 1) % 4);
    EXPECT_EQ(executeMode, MODE_DODGED);
    a.leave();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);

    // Picked anew, it is said anew.
    testing::internal::CaptureStderr();
    // Unattach and a new pick of the same window clear the memory of what has been said. The first
    // leave() is needed to get from MODE_ATTACHED to watching; the enter() after it makes the
    // attempt.
    a.z.click(201);
    a.z.pick_at(a.z.title_bar(a.clock));
    a.leave();
    a.enter();
    a.leave();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);

    // Hide mode hides it, and says nothing.
    testing::internal::CaptureStderr();
    // Button 105 switches the attached program to hide mode, and 102 further down switches it back
    // to move mode; neither needs a new pick.
    a.z.click(105);
    a.enter();
    EXPECT_FALSE(a.z.visible(a.clock));
    a.leave();
    EXPECT_TRUE(a.z.visible(a.clock));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Where the window manager lets it go, it dodges as usual.
    a.z.click(102);
    a.z.desk.keep_in_place(a.clock, false);
    a.enter();
    EXPECT_NE(a.z.outer(a.clock), kClockRect);
    // The cursor stays away from the new corner, and a single tick returns to watching: the
    // earlier refusal no longer holds the state in MODE_DODGED.
    a.z.ticks();
    EXPECT_EQ(executeMode, MODE_WATCH);

    // Already in the corner asked for: no refusal, and no line.
    Zandrel z;
    const NativeId w = z.desk.add_window("Corner", Rect{0, 0, 100, 80});
    z.desk.keep_in_place(w, true);
    z.start();
    z.pick_at(z.title_bar(w));
    z.desk.set_cursor(kAway);
    z.ticks();
    // Makes the top left the next corner, which is where this window already stands, whatever the
    // count was before.
    wLocation = 0;
    testing::internal::CaptureStderr();
    z.desk.set_cursor(Point{50, 40});
    // The first tick dodges to the same place and the second returns to watching. Had the
    // unchanged rectangle been taken for a refusal, the state would still be MODE_DODGED, as the
    // cursor rests at 50, 40 inside the window.
    z.ticks(2);
    EXPECT_EQ(executeMode, MODE_WATCH);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --- Hide mode ---------------------------------------------------------------------

TEST(HideMode, HiddenWhileTheCursorIsOverItsAreaWithTheActivationSequence)
{
    Attached a("/QUORRIN");
    // Both values are read before the entry: the sequence activates the target and then hands
    // activation back to this window, which makes two entries in the list from index n on.
    const NativeId before_active = a.z.desk.active_window();
    const size_t n = a.z.desk.activations().size();
    a.enter();
    EXPECT_FALSE(a.z.visible(a.clock));
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    ASSERT_EQ(a.z.desk.activations().size(), n + 2);
    EXPECT_EQ(a.z.desk.activations()[n], a.clock);
    EXPECT_EQ(a.z.desk.activations()[n + 1], before_active);
    // Still over its area: it stays hidden.
    a.z.desk.set_cursor(Point{kClockRect.left + 3, kClockRect.top + 3});
    // The hidden window is not under the cursor any more, so the program has to compare the cursor
    // with the rectangle the target had. Testing for the window under the cursor would show and
    // hide it in turns.
    a.z.ticks(3);
    EXPECT_FALSE(a.z.visible(a.clock));
    a.leave();
    EXPECT_TRUE(a.z.visible(a.clock));
    EXPECT_EQ(executeMode, MODE_WATCH);
    // Showing again ends with the window that was active active again.
    EXPECT_EQ(a.z.desk.activations().back(), before_active);
    EXPECT_EQ(a.z.desk.active_window(), before_active);
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
}

// --- CTRL, placement, a vanished target --------------------------------------------

TEST(Bypass, CtrlHeldOnEntryLetsTheUserWorkUntilTheCursorLeavesAndReenters)
{
    Attached a;
    a.z.desk.press(Key::control);
    a.enter();
    EXPECT_EQ(executeMode, MODE_BYPASS);
    // CTRL counts at the moment of entry. Letting it go while the cursor is inside does not end
    // the bypass, so the user can type and click without holding it; the next entry, made without
    // CTRL, dodges again.
    a.z.desk.release(Key::control);
    a.z.ticks(5);
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    a.leave();
    EXPECT_EQ(executeMode, MODE_WATCH);
    a.enter();
    EXPECT_EQ(a.z.outer(a.clock), (Rect{0, 0, 100, 80}));
}

TEST(Placement, MinimisedAndMaximisedTargetsStayUntilRestored)
{
    for (Placement p : {Placement::minimized, Placement::maximized}) {
        Attached a;
        a.z.desk.set_placement(a.clock, p);
        // The cursor goes to the middle of the normal rectangle and stays there. The state must
        // remain MODE_WATCH through these ticks, so that the tick after the restoration counts as
        // an entry without the cursor having to leave first.
        a.z.desk.set_cursor(Zandrel::centre(kClockRect));
        a.z.ticks(3);
        EXPECT_EQ(executeMode, MODE_WATCH) << static_cast<int>(p);
        EXPECT_TRUE(a.z.visible(a.clock));
        a.z.desk.set_placement(a.clock, Placement::normal);
        // Checked before the next tick: the restoration itself brings the old rectangle back,
        // which proves that no move was made to the window while it was minimised or maximised.
        EXPECT_EQ(a.z.outer(a.clock), kClockRect);
        a.z.ticks();
        EXPECT_EQ(a.z.outer(a.clock), (Rect{0, 0, 100, 80})) << static_cast<int>(p);
    }
}

TEST(Vanished, ATargetThatWentAwayIsDroppedAndANewPickWorks)
{
    Attached a;
    a.z.desk.destroy_window(a.clock);
    a.z.ticks();
    EXPECT_EQ(executeMode, MODE_PICK);
    EXPECT_EQ(a.z.text(250), "Move Cursor Over Desired\r\nWindow Title Bar And Press F7");
    EXPECT_EQ(a.z.text(260), "-None-");
    // The button and the captions are left as they were.
    EXPECT_TRUE(a.z.enabled(201));
    EXPECT_EQ(Zandrel::caption(a.z.dlg()), "Zandrel -> Clock");
    EXPECT_EQ(Zandrel::caption(a.z.icon()), "Zandrel -> Clock");

    // No Unattach is needed in between: losing the target has put the program back into pick mode,
    // where F7 works at once.
    NativeId other = a.z.desk.add_window("Other", kClockRect);
    a.z.pick_at(a.z.title_bar(other));
    EXPECT_EQ(fWndw, handle(other));
    EXPECT_EQ(a.z.text(260), "Other");
    // Unattach after the target has gone only resets the wording.
    a.z.desk.destroy_window(other);
    // The button is still enabled from the attach. With the window gone there is nothing to put
    // back, and the click must get through without it.
    a.z.click(201);
    EXPECT_EQ(Zandrel::caption(a.z.dlg()), "Quorrin");
    EXPECT_FALSE(a.z.enabled(201));
}

TEST(Vanished, ATargetGoingAwayInTheMiddleOfATickIsNoticedNextTime)
{
    Attached a;
    // The target vanishes after the existence check of the next tick.
    a.z.desk.vanish_after(a.clock, 1);
    a.enter();
    EXPECT_TRUE(a.z.running());
    // The state right after the broken tick is left open on purpose; what counts is that the
    // program survives it and that the existence check of a later tick drops the target.
    a.z.ticks(2);
    EXPECT_EQ(executeMode, MODE_PICK);
    EXPECT_EQ(a.z.text(260), "-None-");
}

// --- The command-line attach ---------------------------------------------------------

TEST(CommandLine, AttachesAtStartAndFoldsIntoTheIconAtTheFirstTick)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    // The title is given in lower case and still finds "Clock". Unlike F7, this attach goes
    // straight to MODE_WATCH, so the target does not wait for the cursor to leave it first.
    z.start("clock");
    EXPECT_EQ(fWndw, handle(clock));
    EXPECT_EQ(executeMode, MODE_WATCH);
    EXPECT_EQ(z.text(252), "To use Window: Hold CTRL key and move Cursor over Window");
    EXPECT_EQ(Zandrel::caption(z.dlg()), "Zandrel -> Clock");
    EXPECT_TRUE(z.enabled(201));
    EXPECT_FALSE(z.topmost(clock));
    EXPECT_FALSE(z.checked(203));
    EXPECT_TRUE(IsWindowVisible(z.dlg()));
    z.desk.set_cursor(kAway);
    z.ticks();
    EXPECT_TRUE(IsIconic(z.icon()));
    EXPECT_FALSE(IsWindowVisible(z.dlg()));
    // The request to fold is used up by the first tick. If it stayed set, a dialog restored from
    // the icon would fold again at the next tick.
    EXPECT_EQ(Minimize, 0);
}

// Under a window manager with no minimised state the icon could show only as
// an ordinary window that nothing restores: every fold leaves the dialog
// showing and the icon unshown, and the tool goes on watching.
TEST(CommandLine, WithoutAMinimisedStateNoFoldHidesTheDialog)
{
    enum class Fold { command_line, button, system_command };
    for (Fold fold : {Fold::command_line, Fold::button, Fold::system_command}) {
        SCOPED_TRACE(static_cast<int>(fold));
        Zandrel z;
        // Set before the start, because the command-line attach asks for its fold during the first
        // tick.
        z.desk.set_can_minimize(false);
        NativeId clock = z.desk.add_window("Clock", kClockRect);
        z.start(fold == Fold::command_line ? "Clock" : "");
        if (fold != Fold::command_line) z.pick_at(z.title_bar(clock));
        z.desk.set_cursor(kAway);
        z.ticks();
        if (fold == Fold::button) z.click(207);
        if (fold == Fold::system_command) {
            PostMessage(z.dlg(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            z.settle();
        }
        EXPECT_TRUE(IsWindowVisible(z.dlg()));
        // Visibility is asked twice, once through the window calls the program uses and once from
        // the desktop, so that a dialog believed visible but not shown by the desktop would fail
        // here.
        EXPECT_TRUE(z.desk.state(winsys::native_of(z.dlg()))->visible);
        EXPECT_FALSE(IsIconic(z.icon()));
        EXPECT_FALSE(z.desk.state(winsys::native_of(z.icon()))->visible);
        EXPECT_EQ(Minimize, 0);
        const Rect before = z.outer(clock);
        // The target must still dodge, which shows that giving up the fold did not stop the
        // watching.
        z.desk.set_cursor(Zandrel::centre(before));
        z.ticks();
        EXPECT_NE(z.outer(clock), before);
    }
}

TEST(CommandLine, OnTopMakesTheTargetTopmostAndChecksTheBox)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start("Clock /ONTOP");
    EXPECT_TRUE(z.topmost(clock));
    EXPECT_TRUE(z.checked(203));
    EXPECT_EQ(OnTop, 1);
}

TEST(CommandLine, ATitleThatNamesNoWindowLeavesTheToolUnattached)
{
    Zandrel z;
    z.desk.add_window("Clock", kClockRect);
    z.start("Calendar /ONTOP");
    EXPECT_EQ(executeMode, MODE_PICK);
    // The switch is dropped together with the title that found nothing. This differs from /ONTOP
    // given alone, as in the next test, which stays in force for the window picked later.
    EXPECT_EQ(OnTop, 0);
    EXPECT_FALSE(z.checked(203));
    EXPECT_EQ(z.text(260), "-None-");
    z.ticks();
    EXPECT_TRUE(IsWindowVisible(z.dlg()));
}

TEST(CommandLine, OnTopAloneWaitsForThePick)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start("/ONTOP");
    EXPECT_EQ(OnTop, 1);
    // OnTop and the check box are separate: the switch sets the variable and leaves the box
    // unchecked, even after the pick has made the target topmost. Code that needs to know the
    // option in force has to go by OnTop.
    EXPECT_FALSE(z.checked(203));
    z.pick_at(z.title_bar(clock));
    EXPECT_TRUE(z.topmost(clock));
    EXPECT_FALSE(z.checked(203));
}

// --- Unattach ---------------------------------------------------------------------------

TEST(Unattach, MoveModePutsTheTargetBackWithItsSizeAtAttach)
{
    Attached a;
    a.enter();
    a.leave();
    a.enter();
    ASSERT_EQ(a.z.outer(a.clock), (Rect{0, 400, 100, 480}));
    // The window is made 300 wide in its corner, so a restoration that only moved it would leave
    // the wrong width behind; the home rectangle must bring back 100 x 80 too.
    a.z.desk.move(a.clock, Rect{0, 400, 300, 480});
    a.z.click(201);
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    EXPECT_EQ(executeMode, MODE_PICK);
    EXPECT_EQ(Zandrel::caption(a.z.dlg()), "Quorrin");
    EXPECT_EQ(Zandrel::caption(a.z.icon()), "Quorrin");
    EXPECT_EQ(a.z.text(260), "-None-");
    EXPECT_FALSE(a.z.enabled(201));
    a.z.ticks();
    EXPECT_EQ(fWndw, 0);
}

TEST(Unattach, HideModeShowsTheTargetWithTheActivationSequence)
{
    // In hide mode the rectangle never changes, so letting go means showing the window, which
    // activates it for a moment and must then give activation back.
    Attached a("/QUORRIN");
    a.enter();
    ASSERT_FALSE(a.z.visible(a.clock));
    a.z.click(201);
    EXPECT_TRUE(a.z.visible(a.clock));
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    // The dialog, where Unattach was clicked, is active again afterwards.
    EXPECT_EQ(a.z.desk.active_window(), winsys::native_of(a.z.dlg()));
    EXPECT_EQ(a.z.desk.activations().back(), winsys::native_of(a.z.dlg()));
}

TEST(Unattach, TheModeInForceDecidesTheRestoration)
{
    // Moved, then switched to hide mode: stays at its corner and is shown.
    {
        // Unattach looks at the mode set now and not at the one that moved the target. In hide
        // mode it only shows the window, so the target stays in the corner at 0, 0.
        Attached a;
        a.enter();
        a.leave();
        a.z.click(105);
        a.z.click(201);
        EXPECT_EQ(a.z.outer(a.clock), (Rect{0, 0, 100, 80}));
        EXPECT_TRUE(a.z.visible(a.clock));
    }
    // Hidden, then switched to move mode: moved back and shown as well.
    {
        // The opposite switch: move mode puts the window at its home rectangle, and must show it
        // as well or the target would be left hidden with nothing attached to bring it back.
        Attached a("/QUORRIN");
        a.enter();
        ASSERT_FALSE(a.z.visible(a.clock));
        a.z.click(102);
        a.z.click(201);
        EXPECT_EQ(a.z.outer(a.clock), kClockRect);
        EXPECT_TRUE(a.z.visible(a.clock));
    }
}

// --- Always on top ----------------------------------------------------------------------

TEST(OnTop, TheCheckBoxBeforeAndAfterAPick)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start();
    // With no target yet, the click is only remembered in OnTop; the pick below applies it. Once
    // attached, each click changes the target at once.
    z.click(203);
    EXPECT_EQ(OnTop, 1);
    EXPECT_FALSE(z.topmost(clock));
    z.pick_at(z.title_bar(clock));
    EXPECT_TRUE(z.topmost(clock));
    z.click(203);
    EXPECT_EQ(OnTop, 0);
    EXPECT_FALSE(z.topmost(clock));
    z.click(203);
    EXPECT_TRUE(z.topmost(clock));
    // Unattach leaves the topmost state as it is.
    z.click(201);
    EXPECT_TRUE(z.topmost(clock));
    EXPECT_TRUE(z.checked(203));
}

// --- Closing ------------------------------------------------------------------------------

std::string box_text(HWND box) { return Zandrel::caption(GetWindow(box, GW_CHILD)); }

TEST(Close, FromTheDialogAsksOnceAndPutsTheTargetBack)
{
    for (int answer : {IDYES, IDNO}) {
        Attached a("/ONTOP");
        ASSERT_TRUE(a.z.topmost(a.clock));
        // The target is moved to a corner first, so that the rectangle checked after the close can
        // only be right if closing put it back.
        a.enter();
        ASSERT_EQ(a.z.outer(a.clock), (Rect{0, 0, 100, 80}));
        a.z.click(202);
        HWND box = a.z.newest_box();
        ASSERT_NE(box, 0);
        EXPECT_EQ(Zandrel::caption(box), "Alwyas On Top Disable");
        EXPECT_EQ(box_text(box), "Always On Top Option was chosen, should we disable it?");
        // While the question is open the dialog takes no second Close.
        a.z.click(202);
        EXPECT_EQ(a.z.newest_box(), box);
        a.z.click(box, answer);
        EXPECT_FALSE(a.z.running()) << "a second question was asked";
        EXPECT_EQ(a.z.session().exit_code(), 0);
        // Yes takes the topmost state away and No keeps it. Either answer ends the program;
        // neither cancels the close.
        EXPECT_EQ(a.z.topmost(a.clock), answer == IDNO);
        EXPECT_EQ(a.z.outer(a.clock), kClockRect);
        EXPECT_TRUE(a.z.visible(a.clock));
    }
}

TEST(Close, FromTheIconAsksAndPutsTheTargetBack)
{
    for (int answer : {IDYES, IDNO}) {
        Attached a("/ONTOP");
        a.enter();
        // Button 207 folds the dialog into the icon, so the close request reaches the icon's
        // window, which has to ask the same question and restore the target in the same way.
        a.z.click(207);
        a.z.desk.request_close(winsys::native_of(a.z.icon()));
        a.z.settle();
        HWND box = a.z.newest_box();
        ASSERT_NE(box, 0);
        EXPECT_EQ(Zandrel::caption(box), "Alwyas On Top Disable");
        a.z.click(box, answer);
        EXPECT_FALSE(a.z.running());
        EXPECT_EQ(a.z.topmost(a.clock), answer == IDNO);
        EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    }
}

TEST(Close, WithNothingAttachedAsksNothing)
{
    Zandrel z;
    z.desk.add_window("Clock", kClockRect);
    // OnTop is set by the switch, yet no box may appear: the question is about a target, and there
    // is none.
    z.start("/ONTOP");
    z.click(202);
    EXPECT_FALSE(z.running());
}

TEST(Close, OnTopFromTheCommandLineAsksEvenWithTheBoxUnchecked)
{
    Zandrel z;
    NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start("/ONTOP");
    z.pick_at(z.title_bar(clock));
    // The box 203 was never checked, but OnTop is 1 and the target is topmost, so the question
    // must follow the variable and not the check box.
    z.click(202);
    HWND box = z.newest_box();
    ASSERT_NE(box, 0);
    z.click(box, IDYES);
    EXPECT_FALSE(z.running());
    EXPECT_FALSE(z.topmost(clock));
}

TEST(Close, AHiddenTargetIsShownAgainFromEitherEntry)
{
    // Without /ONTOP no question comes up, so the program must be gone as soon as the request is
    // handled, with the target shown first.
    for (bool from_icon : {false, true}) {
        Attached a("/QUORRIN");
        a.enter();
        ASSERT_FALSE(a.z.visible(a.clock));
        if (from_icon) {
            a.z.click(207);
            a.z.desk.request_close(winsys::native_of(a.z.icon()));
            a.z.settle();
        } else {
            a.z.click(202);
        }
        EXPECT_FALSE(a.z.running());
        EXPECT_TRUE(a.z.visible(a.clock)) << (from_icon ? "icon" : "dialog");
        EXPECT_EQ(a.z.outer(a.clock), kClockRect);
    }
}

TEST(Close, TheDialogsCloseSystemCommandEndsTheProgram)
{
    Attached a;
    a.enter();
    // The request arrives from the window manager's side instead of button 202, and must lead to
    // the same restoration.
    a.z.desk.request_close(winsys::native_of(a.z.dlg()));
    a.z.settle();
    EXPECT_FALSE(a.z.running());
    EXPECT_EQ(a.z.outer(a.clock), kClockRect);
}

TEST(Close, ASignalToEndPutsTheTargetBackWithoutAsking)
{
    enum class When { moved, hidden, question_open };
    for (When when : {When::moved, When::hidden, When::question_open}) {
        // The hidden row runs in hide mode and the other two in move mode, so both kinds of
        // restoration are covered. All have /ONTOP, which would bring up the question on an
        // ordinary close.
        Attached a(when == When::hidden ? "/QUORRIN /ONTOP" : "/ONTOP");
        a.enter();
        if (when == When::question_open) {
            a.z.click(202);
            // Makes sure the question is really open when the signal comes; otherwise this row
            // would only repeat the first one.
            ASSERT_NE(a.z.newest_box(), 0);
        }
        a.z.desk.request_terminate();
        a.z.settle();
        const int row = static_cast<int>(when);
        EXPECT_FALSE(a.z.running()) << row;
        EXPECT_EQ(a.z.session().exit_code(), 0) << row;
        EXPECT_EQ(a.z.outer(a.clock), kClockRect) << row;
        EXPECT_TRUE(a.z.visible(a.clock)) << row;
        EXPECT_TRUE(a.z.topmost(a.clock)) << row;  // nothing was asked, nothing dropped
    }
}

// --- The icon -----------------------------------------------------------------------------

TEST(Icon, RestoreAndMaximiseBringTheDialogBack)
{
    for (bool maximize : {false, true}) {
        Zandrel z;
        z.start();
        z.click(207);
        ASSERT_TRUE(IsIconic(z.icon()));
        const NativeId icon = winsys::native_of(z.icon());
        if (maximize) {
            // An icon can be asked to maximise as well as to restore. Both must bring back the
            // dialog and leave the icon's own window hidden, not maximised.
            z.desk.request_maximize(icon);
        } else {
            // The double click aims at the place where the desktop draws the icon, which is a
            // rectangle of its own in the window's state.
            z.desk.double_click(Zandrel::centre(z.desk.state(icon)->icon));
        }
        z.settle();
        EXPECT_TRUE(IsWindowVisible(z.dlg())) << maximize;
        EXPECT_FALSE(IsWindowVisible(z.icon())) << maximize;
        EXPECT_EQ(z.desk.state(icon)->shown, winsys::ShowState::hidden);
    }
}

TEST(Icon, TheFirstTickAfterACommandLineAttachFoldsAndRestoreUnfolds)
{
    Zandrel z;
    z.desk.add_window("Clock", kClockRect);
    z.start("Clock");
    z.desk.set_cursor(kAway);
    z.ticks();
    ASSERT_FALSE(IsWindowVisible(z.dlg()));
    z.desk.request_restore(winsys::native_of(z.icon()));
    z.settle();
    EXPECT_TRUE(IsWindowVisible(z.dlg()));
    EXPECT_FALSE(IsWindowVisible(z.icon()));
    // More ticks after the restoration show that the fold belongs to the first tick alone.
    z.ticks(3);
    EXPECT_TRUE(IsWindowVisible(z.dlg()));
}

}  // namespace
