// The real zandrel binary on a headless GNOME Shell under Wayland, with
// native Wayland targets: the scenarios of every compositor
// (compositor/scenarios.h), and what is the Shell's own: the extension made
// for the running Shell chosen of the two, F7 asked for again once the
// extension is back, an idle watch that sends nothing, and the extension's
// messages for zandrel alone.
#include "compositor/scenarios.h"
#include "gnome/gnome_fixture.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Gnome, Scenarios, gt::GnomeTest);

namespace {

using namespace gt;
using Gnome = GnomeTest;

// Both forms of the extension are installed and enabled, as a package and a
// user who enabled both leave them: GNOME 43 runs the legacy one and holds the
// ES module out of date, without an error, GNOME 45 and later the other way
// round, so the two never meet on the bus.
TEST_F(Gnome, TheShellRunsTheExtensionMadeForItAndLeavesTheOther)
{
    constexpr int kEnabled = 1, kOutOfDate = 4;
    const char* running = shell().running_uuid();
    EXPECT_TRUE(eventually([&] { return shell().extension_state(running) == kEnabled; }))
        << running << ": " << shell().extension_state(running);
    EXPECT_EQ(shell().extension_state(shell().other_uuid()), kOutOfDate);
    EXPECT_TRUE(shell().extension_on_bus());
}

// The Shell turns extensions off while the screen is locked. Once the
// extension is back, zandrel asks it for F7 again and a pick works.
TEST_F(Gnome, APickWorksAgainOnceTheExtensionIsBack)
{
    start_zandrel({});
    ASSERT_TRUE(shown_dialog()) << log();
    ASSERT_TRUE(eventually([&] { return shell().grabbed(); }));
    ASSERT_TRUE(shell().set_extension(false));
    EXPECT_TRUE(eventually([&] { return log().find("stopped answering") != std::string::npos; }));
    ASSERT_TRUE(shell().set_extension(true));
    const std::string name = title("Gtk back");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    EXPECT_TRUE(pick(name, start.rect)) << log();
}

// Watching a window while nothing moves puts nothing on the bus: the
// extension sends the pointer and the window only when they change. The
// pointer moved afterwards reaches zandrel, so the count sees its messages.
TEST_F(Gnome, AnIdleWatchSendsNothingOnTheBus)
{
    const std::string name = title("Gtk idle");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const std::string caption = "Zandrel -> " + name;
    ASSERT_TRUE(eventually([&] { return folded(caption); }));
    const std::set<std::string> names = shell().bus_names_of(zandrel.pid());
    ASSERT_EQ(names.size(), 1u);
    const auto monitor = BusCounter::monitor(shell().bus_address(), names);
    ASSERT_TRUE(monitor->ok());
    EXPECT_TRUE(holds_for([&] { return monitor->count() == 0; }, 1000))
        << monitor->count() << " messages in 10 ticks";
    shell().pointer_to({kScreenW / 2 + 20, 10});
    EXPECT_TRUE(eventually([&] { return monitor->count() > 0; }));
    EXPECT_EQ(shell().frame(name).rect, start.rect);
}

// What the extension sends goes to zandrel's bus name alone: another program
// of the session that asks the bus for every signal of the interface gets
// none of those zandrel gets, and asking the extension for them is refused.
TEST_F(Gnome, TheExtensionSendsToZandrelAlone)
{
    const auto stranger = BusCounter::listener(shell().bus_address(), "org.zandrel.Desktop1");
    ASSERT_TRUE(stranger->ok());
    auto refused = [&](const char* method, GVariant* params) {
        GError* error = nullptr;
        const bool answered = shell().call(method, params, "(b)", &error, "org.zandrel.Desktop",
                                           "/org/zandrel/Desktop", "org.zandrel.Desktop1") != nullptr;
        gchar* remote = error ? g_dbus_error_get_remote_error(error) : nullptr;
        const bool denied = remote && std::string(remote) == "org.zandrel.Desktop1.Error.Denied";
        g_free(remote);
        if (error) g_error_free(error);
        return !answered && denied;
    };
    EXPECT_TRUE(refused("WatchInput", g_variant_new("(b)", TRUE)));
    EXPECT_TRUE(refused("Watch", g_variant_new("(tb)", guint64{1}, TRUE)));

    const std::string name = title("Gtk alone");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const auto monitor = BusCounter::monitor(shell().bus_address(),
                                             shell().bus_names_of(zandrel.pid()));
    ASSERT_TRUE(monitor->ok());
    enter(start.rect);
    EXPECT_TRUE(eventually([&] { return shell().frame(name).rect == at({0, 0}, start.rect); }));
    park();
    EXPECT_GT(monitor->count(), 0);
    EXPECT_TRUE(holds_for([&] { return stranger->count() == 0; }, 300)) << stranger->count();
}

// Only the zandrel program may use the extension: another process of the
// session is refused.
TEST_F(Gnome, TheExtensionRefusesAnyOtherProcess)
{
    GError* error = nullptr;
    Variant r = shell().call("Input", nullptr, "(iiu)", &error, "org.zandrel.Desktop",
                             "/org/zandrel/Desktop", "org.zandrel.Desktop1");
    ASSERT_FALSE(r);
    ASSERT_TRUE(error);
    gchar* remote = g_dbus_error_get_remote_error(error);
    EXPECT_STREQ(remote, "org.zandrel.Desktop1.Error.Denied");
    g_free(remote);
    g_error_free(error);
}

}  // namespace
