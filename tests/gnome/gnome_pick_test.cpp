// Pick mode on a headless GNOME Shell: started with no title, the dialog stays
// shown while the pointer moves; and when F7 is another program's, the Shell
// refuses zandrel's grab, which zandrel asks for again only after a change,
// never at every tick; once F7 is free and something changes, it picks.
#include "gnome/gnome_fixture.h"

namespace {

using namespace gt;

class GnomePick : public GnomeTest {};

// Mutter takes our new dialog in as Iconic for a few ms before it shows it:
// that is no minimise, and the dialog does not fold when the pointer moves.
TEST_F(GnomePick, WithNoTitleTheDialogStaysShownAsThePointerMoves)
{
    start_zandrel({});
    ASSERT_TRUE(eventually([&] { return shell().dialog().has_value(); })) << log();
    for (const Point p : {Point{100, 400}, Point{900, 500}, Point{kScreenW / 2, 10}}) {
        shell().pointer_to(p);
        EXPECT_TRUE(holds_for([&] { return shell().dialog().has_value(); }, 300))
            << "folded with the pointer at " << p.x << "," << p.y << "; " << log();
    }
    EXPECT_FALSE(shell().minimized("Zandrel")) << log();
}

// Refused, the grab is not asked for again while nothing changes: ten ticks
// of pick mode put nothing on the bus. Given back by the other program, F7 is
// taken at the next change, here the focus that a new window takes from the
// dialog, and picks the window under the pointer.
TEST_F(GnomePick, ARefusedGrabIsAskedForAgainOnAChangeNotAtEveryTick)
{
    ASSERT_TRUE(shell().take_f7(true));
    Process& zandrel = start_zandrel({});
    ASSERT_TRUE(eventually([&] { return shell().dialog().has_value(); })) << log();
    EXPECT_TRUE(eventually([&] { return log().find("F7") != std::string::npos; })) << log();
    EXPECT_FALSE(shell().grabbed());
    const auto monitor =
        BusCounter::monitor(shell().bus_address(), shell().bus_names_of(zandrel.pid()));
    ASSERT_TRUE(monitor->ok());
    EXPECT_TRUE(holds_for([&] { return monitor->count() == 0; }, 1000))
        << monitor->count() << " messages in 10 ticks";

    ASSERT_TRUE(shell().take_f7(false));
    const std::string name = title("Gtk refused");
    const Frame start = start_gtk(name, {400, 250});
    ASSERT_TRUE(start.found);
    EXPECT_TRUE(eventually([&] { return shell().grabbed(); }));
    shell().pointer_to({center(start.rect).x, start.rect.top + 15});
    hold(kF7);
    EXPECT_TRUE(eventually([&] { return attached_to(name); })) << log();
    release(kF7);
}

}  // namespace
