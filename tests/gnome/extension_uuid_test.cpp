// Which extension the program tells the user to enable, from the Shell's
// ShellVersion: the legacy one up to GNOME 44, the ES module from 45 on.
#include <gtest/gtest.h>

#include "winsys/gnome/gnome_desktop.h"

namespace {

using winsys::gnome::extension_uuid_for;

TEST(ExtensionUuid, FollowsTheShellsMajorVersion)
{
    const struct {
        const char* version;
        const char* uuid;  // nullptr: no version
    } cases[] = {
        {"43.9", "zandrel@zandrel.org"},
        {"44.0", "zandrel@zandrel.org"},
        {"44", "zandrel@zandrel.org"},
        {"45.0", "zandrel-gnome45@zandrel.org"},
        {"46.2", "zandrel-gnome45@zandrel.org"},
        {"49.alpha", "zandrel-gnome45@zandrel.org"},
        {"100.1", "zandrel-gnome45@zandrel.org"},
        // Not a version: the program names both, each with its GNOME versions.
        {"", nullptr},
        {".45", nullptr},
        {"45x", nullptr},
        {"GNOME 46", nullptr},
        {"99999.0", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = extension_uuid_for(c.version);
        if (!c.uuid) {
            EXPECT_EQ(got, nullptr) << c.version;
        } else {
            ASSERT_NE(got, nullptr) << c.version;
            EXPECT_STREQ(got, c.uuid) << c.version;
        }
    }
}

}  // namespace
