// The simulated desktop's window model: hit testing, title search, child
// geometry, placement, stacking and activation, and windows that vanish.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "winsys/sim/sim_desktop.h"

namespace winsys {

// Rectangles in failure messages as {left,top,right,bottom}.
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace sim {
namespace {

// Screen offset of a foreign top-level's client area from its outer corner.
constexpr int kClientX = kBorder;
constexpr int kClientY = kBorder + kCaption;

// A desktop with a layered foreign window, a topmost one under a later normal
// one, a minimised one and one of ours:
//   Editor {100,50,400,300}, client at (103,71)
//     Panel   {10,10,200,150}  -> screen {113,81,303,221}
//       Button  {5,5,60,30}    -> screen {118,86,173,111}
//     Overlay {150,100,250,200} -> screen {253,171,353,271}, above Panel
//     Ghost   {20,180,120,220} -> hidden
//   Pinned {350,250,500,400} topmost, Later {380,280,600,450} normal, made after it
//   Folded {0,400,100,470} minimised
//   Ours: client 100 x 60 at outer corner (500,20)
class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = d.add_window("Editor", {100, 50, 400, 300});
        panel = d.add_child(editor, "Panel", {10, 10, 200, 150});
        button = d.add_child(panel, "Button", {5, 5, 60, 30});
        overlay = d.add_child(editor, "Overlay", {150, 100, 250, 200});
        ghost = d.add_child(editor, "Ghost", {20, 180, 120, 220});
        d.set_visible(ghost, false);
        pinned = d.add_window("Pinned", {350, 250, 500, 400}, true);
        later = d.add_window("Later", {380, 280, 600, 450});
        folded = d.add_window("Folded", {0, 400, 100, 470});
        d.set_placement(folded, Placement::minimized);
        TopLevelSpec dlg;
        dlg.caption = "Zandrel";
        dlg.position = {500, 20};
        dlg.client_width = 100;
        dlg.client_height = 60;
        ours = d.create_toplevel(dlg);
        d.show(ours, ShowState::normal);
    }

    SimDesktop d;
    NativeId editor = 0, panel = 0, button = 0, overlay = 0, ghost = 0;
    NativeId pinned = 0, later = 0, folded = 0, ours = 0;
};

TEST_F(Windows, WindowAtFindsTheWindowThatShowsAtAPoint)
{
    struct Row {
        const char* what;
        Point p;
        NativeId expected;  // 0: the bare desktop
    };
    const Row rows[] = {
        {"title bar", {200, 50 + kBorder + 5}, editor},
        {"left frame", {101, 200}, editor},
        {"outer corner", {100, 50}, editor},
        {"client without child", {380, 100}, editor},
        {"deepest child", {120, 90}, button},
        {"child beside its own child", {200, 100}, panel},
        {"later child over earlier", {280, 200}, overlay},
        {"earlier child where the later is not", {250, 200}, panel},
        {"hidden child skipped", {150, 270}, editor},
        {"topmost over a later normal window", {420, 300}, pinned},
        {"normal window beside the topmost one", {550, 420}, later},
        {"ours over its client area", {550, 60}, ours},
        {"minimised foreign window not hit", {50, 440}, 0},
        {"bare desktop", {20, 20}, 0},
        {"right edge is exclusive", {400, 100}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(d.window_at(row.p), row.expected) << row.what;
    }
}

TEST_F(Windows, StackingKeepsTheTopmostBandAboveTheNormalOne)
{
    using Ids = std::vector<NativeId>;
    EXPECT_EQ(d.stacking(), (Ids{editor, later, folded, ours, pinned}));
    d.activate(editor);  // raised within its band only
    EXPECT_EQ(d.window_at({360, 260}), pinned);
    d.set_topmost(pinned, false);  // to the top of the normal band
    d.set_topmost(later, true);
    d.activate(editor);
    EXPECT_EQ(d.stacking(), (Ids{folded, ours, pinned, editor, later}));
    EXPECT_EQ(d.window_at({360, 260}), editor);
    EXPECT_TRUE(d.state(later)->topmost);
    EXPECT_FALSE(d.set_topmost(panel, true)) << "children have no band";
    d.set_visible(folded, false);
    EXPECT_EQ(d.stacking().front(), ours) << "hidden windows are not listed";
}

TEST_F(Windows, FindToplevelComparesWholeTitlesIgnoringAsciiCase)
{
    NativeId notes_low = d.add_window("Notes", {0, 0, 50, 50});
    NativeId notes_high = d.add_window("NOTES", {0, 0, 50, 50});
    NativeId draft = d.add_window("Notes - draft", {0, 0, 50, 50});
    NativeId secret = d.add_window("Secret", {0, 0, 50, 50});
    d.set_visible(secret, false);
    NativeId untitled = d.add_window("", {0, 0, 50, 50});
    NativeId umlaut = d.add_window("\xC3\x84pfel", {0, 0, 50, 50});  // "Äpfel"
    struct Row {
        const char* title;
        NativeId expected;
    };
    const Row rows[] = {
        {"notes", notes_high},  // the topmost of two matches
        {"Notes - DRAFT", draft},
        {"Note", 0},  // whole titles only
        {"otes", 0},
        {"secret", secret},  // hidden windows too
        {"folded", folded},  // any placement
        {"", untitled},
        {"\xC3\x84PFEL", umlaut},  // ASCII letters fold, others compare exactly
        {"\xC3\xA4pfel", 0},
        {"Zandrel", 0},  // never one of ours
        {"Panel", 0},    // never a child
    };
    for (const Row& row : rows) EXPECT_EQ(d.find_toplevel(row.title), row.expected) << row.title;
    d.activate(notes_low);
    EXPECT_EQ(d.find_toplevel("NoTeS"), notes_low) << "raised above its twin";
}

TEST_F(Windows, ChildGeometryIsRelativeToTheParentsClientArea)
{
    EXPECT_EQ(d.outer_rect(panel), (Rect{113, 81, 303, 221}));
    EXPECT_EQ(d.outer_rect(button), (Rect{118, 86, 173, 111}));
    EXPECT_EQ(d.parent(button), panel);
    EXPECT_EQ(d.parent(panel), editor);
    EXPECT_EQ(d.parent(editor), 0u);

    // A child moved by screen coordinates lands that far inside the parent's client area.
    ASSERT_TRUE(d.move(panel, {113, 81, 303, 221}));
    EXPECT_EQ(d.outer_rect(panel), (Rect{100 + kClientX + 113, 50 + kClientY + 81,
                                         100 + kClientX + 303, 50 + kClientY + 221}));
    d.move(panel, {0, 0, 100, 50});
    d.move(editor, {200, 100, 500, 350});  // children travel with their parent
    EXPECT_EQ(d.outer_rect(button), (Rect{208, 126, 263, 151}));
    d.set_placement(editor, Placement::maximized);
    EXPECT_EQ(d.outer_rect(button),
              (Rect{kClientX + 5, kClientY + 5, kClientX + 60, kClientY + 30}));
    EXPECT_EQ(d.state(button)->outer, d.outer_rect(button));
}

TEST_F(Windows, PlacementDecidesWhatOuterRectAndWindowAtSee)
{
    const Rect normal{100, 50, 400, 300};
    d.set_placement(editor, Placement::maximized);
    EXPECT_EQ(d.outer_rect(editor), d.screen_rect());
    EXPECT_EQ(d.window_at({20, 20}), editor);
    EXPECT_EQ(d.window_at({d.screen_rect().right - 1, 5}), editor);  // its title bar
    // Moving a maximised window changes the rectangle it comes back to.
    d.move(editor, {10, 10, 110, 110});
    EXPECT_EQ(d.outer_rect(editor), d.screen_rect());
    d.set_placement(editor, Placement::normal);
    EXPECT_EQ(d.outer_rect(editor), (Rect{10, 10, 110, 110}));
    d.move(editor, normal);

    d.set_placement(editor, Placement::minimized);
    EXPECT_EQ(d.outer_rect(editor), normal);
    EXPECT_EQ(d.placement(editor), Placement::minimized);
    EXPECT_EQ(d.window_at({200, 60}), 0u);
    EXPECT_EQ(d.window_at({120, 90}), 0u) << "its children go with it";
    d.move(editor, {0, 0, 300, 250});
    d.set_placement(editor, Placement::normal);
    EXPECT_EQ(d.outer_rect(editor), (Rect{0, 0, 300, 250}));
}

TEST_F(Windows, ActivateRaisesRecordsAndReturnsThePreviousWindow)
{
    EXPECT_EQ(d.active_window(), 0u);
    EXPECT_EQ(d.activate(editor), 0u);
    EXPECT_EQ(d.activate(later), editor);
    EXPECT_EQ(d.active_window(), later);
    EXPECT_EQ(d.stacking().back(), pinned) << "a normal window stays under the topmost band";

    // A child activates its top-level.
    EXPECT_EQ(d.activate(button), later);
    EXPECT_EQ(d.active_window(), editor);

    // A hidden or gone window: the previous active stays, nothing is recorded or raised.
    d.set_visible(later, false);
    d.destroy_window(folded);
    std::vector<NativeId> stacking = d.stacking();
    EXPECT_EQ(d.activate(later), editor);
    EXPECT_EQ(d.activate(folded), editor);
    EXPECT_EQ(d.activate(0), editor);
    EXPECT_EQ(d.active_window(), editor);
    EXPECT_EQ(d.stacking(), stacking);
    EXPECT_EQ(d.activations(), (std::vector<NativeId>{editor, later, editor}));

    // Hiding the active window leaves no window active.
    d.set_visible(editor, false);
    EXPECT_EQ(d.active_window(), 0u);
}

TEST_F(Windows, DestroyingAWindowTakesItsChildren)
{
    d.destroy_window(panel);
    EXPECT_FALSE(d.exists(panel));
    EXPECT_FALSE(d.exists(button));
    EXPECT_TRUE(d.exists(editor));
    EXPECT_EQ(d.window_at({120, 90}), editor);
    NativeId fresh = d.add_window("Fresh", {0, 0, 10, 10});
    EXPECT_GT(fresh, button) << "ids are never reused";
    EXPECT_GE(editor, 0x1000u);
}

TEST_F(Windows, VanishAfterCountsOnlyCallsThatNameTheWindow)
{
    d.vanish_after(editor, 2);
    EXPECT_EQ(d.window_at({200, 60}), editor);  // names no window: not counted
    EXPECT_EQ(d.find_toplevel("editor"), editor);
    EXPECT_TRUE(d.outer_rect(panel).has_value());  // names a child: not counted
    EXPECT_TRUE(d.exists(editor));                 // 1
    EXPECT_EQ(d.title(editor), "Editor");          // 2: the last call that sees it
    EXPECT_EQ(d.window_at({200, 60}), 0u);
    EXPECT_FALSE(d.outer_rect(editor).has_value());
    EXPECT_FALSE(d.move(editor, {0, 0, 10, 10}));
    EXPECT_FALSE(d.exists(button)) << "children vanish with it";
    EXPECT_EQ(d.find_toplevel("Editor"), 0u);

    d.vanish_after(later, 1);
    d.activate(later);  // 1: it happens, then the window goes
    EXPECT_EQ(d.active_window(), 0u);
    EXPECT_FALSE(d.placement(later).has_value());
}

}  // namespace
}  // namespace sim
}  // namespace winsys
