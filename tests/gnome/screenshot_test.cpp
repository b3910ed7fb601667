// A screenshot for a person to look at, written to the build directory as
// gnome-VERSION-attached.png: the dialog shown after an F7 pick, and its
// native Wayland target dodged into the top-left corner of the screen.
#include <filesystem>

#include "gnome/gnome_fixture.h"

namespace {

using namespace gt;

class GnomeScreenshot : public GnomeTest {};

TEST_F(GnomeScreenshot, OfTheDialogAndItsTargetInACorner)
{
    const std::string name = title("Notes");
    const Frame start = start_gtk(name, {400, 250});
    ASSERT_TRUE(start.found);
    start_zandrel({});
    ASSERT_TRUE(shown_dialog()) << log();
    ASSERT_TRUE(pick(name, start.rect)) << log();
    ASSERT_TRUE(step_off(name));
    enter(start.rect);
    ASSERT_TRUE(eventually([&] { return shell().frame(name).rect == xt::at(0, 0, start.rect); }))
        << testing::PrintToString(shell().frame(name).rect);
    park();
    const std::string png =
        ZANDREL_BINARY_DIR "/gnome-" + std::to_string(shell().version()) + "-attached.png";
    std::filesystem::remove(png);
    ASSERT_TRUE(shell().screenshot(png));
    EXPECT_TRUE(eventually([&] {
        std::error_code ec;
        return std::filesystem::file_size(png, ec) > 0 && !ec;
    })) << png;
}

}  // namespace
