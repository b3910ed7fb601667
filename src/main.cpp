// The process entry: joins the arguments into the command line, opens the
// desktop named by $DISPLAY (on GNOME under Wayland through the GNOME Shell
// extension, on KDE Plasma under Wayland through the KWin script, with our
// own windows on XWayland) and runs the program on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "WMAINDLG.h"
#include "ZANDREL.h"
#include "winsys/core.h"
#ifdef ZANDREL_HAVE_X11
#include "winsys/x11/x11_desktop.h"
#endif
#ifdef ZANDREL_HAVE_GNOME
#include "winsys/gnome/gnome_desktop.h"
#endif
#ifdef ZANDREL_HAVE_KWIN
#include "winsys/kwin/kwin_desktop.h"
#endif
#ifdef _WIN32
#include "winsys/win32/win32_desktop.h"
#endif

extern const winsys::res::Module zandrel_resources;

namespace {

const char kUsage[] =
    "usage: zandrel [TITLE] [/ONTOP] [/QUORRIN] [/MONITOR] [/WORKAREA]\n"
    "       zandrel --help | --version\n"
    "       zandrel --restore\n"
    "\n"
    "Keeps one window out of the mouse cursor's way. Point at a window's title bar\n"
    "and press F7 to attach to it, or name its title on the command line.\n"
    "\n"
    "  TITLE     attach at start to the window with this title (any letter case)\n"
    "  /ONTOP    make the attached window always on top\n"
    "  /QUORRIN  hide the window while the cursor is over it, instead of moving it\n"
    "            to the next screen corner\n"
    "  /MONITOR  use the corners of the window's own monitor (the one that holds\n"
    "            its centre when attached), not those of the primary monitor\n"
    "  /WORKAREA keep the corners clear of panels and docks\n"
    "  -h, --help\n"
    "            print this help and exit\n"
    "  --version print the version and exit\n"
    "  --restore put back the windows that a Zandrel which was killed or crashed\n"
    "            left moved or hidden, and exit (every start does this first)\n"
    "\n"
    "Hold CTRL while entering the window to work in it.\n"
    "\n"
#ifdef _WIN32
    "Messages go to the console that zandrel.exe was started from, if any.\n";
#else
    "On GNOME under Wayland, zandrel works through its GNOME Shell extension\n"
    "(gnome-extensions enable zandrel@zandrel.org on GNOME 43 and 44, or\n"
    "zandrel-gnome45@zandrel.org on GNOME 45 and later, then log out and in). On\n"
    "KDE Plasma under Wayland, it works through its KWin script (System Settings >\n"
    "Window Management > KWin Scripts > Zandrel, or zandrelEnabled=true under\n"
    "[Plugins] in kwinrc and KWin told to reconfigure, as the manual page says);\n"
    "there, applications do not see a bare CTRL press while a window is attached.\n"
    "Without the extension or the script only X11 (XWayland) windows can be\n"
    "attached. Elsewhere it runs on X11.\n";
#endif

}  // namespace

// Runs the program on an open desktop: the whole program, or with --restore
// only the putting back of windows that a killed Zandrel left.
int run(winsys::Desktop& desktop, std::string& cmdline)
{
    winsys::open(desktop, zandrel_resources);
    int code = 0;
    if (cmdline == "--restore") {
        PutBackOrphans();
    } else {
        code = WinMain(winsys::kAppInstance, 0, cmdline.data(), SW_SHOWNORMAL);
    }
    winsys::close();
    return code;
}

#ifdef _WIN32
// A GUI executable: the command line is Windows' own, split as the system
// splits it, and output goes to the console it was started from.
int main()
{
    winsys::win32::attach_parent_console();
    std::string cmdline = winsys::win32::command_line();
#else
int main(int argc, char** argv)
{
    std::string cmdline;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdline += ' ';
        cmdline += argv[i];
    }
#endif
    if (cmdline == "--help" || cmdline == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmdline == "--version") {
        std::printf("zandrel %s\n", ZANDREL_VERSION);
        return 0;
    }
#ifdef _WIN32
    auto desktop = winsys::win32::open_desktop();
    const int code = run(*desktop, cmdline);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
#else
    const char* display = std::getenv("DISPLAY");
#ifdef ZANDREL_HAVE_X11
    std::string error;
    auto desktop = winsys::x11::open_desktop(display, &error);
    if (!desktop) {
        std::fprintf(stderr, "zandrel: cannot open display %s%s%s\n", display ? display : "(unset)",
                     error.empty() ? "" : ": ", error.c_str());
        return 1;
    }
    winsys::x11::deliver_signals(*desktop);
    // On a Wayland session of a desktop whose compositor works for us, the
    // desktop over it, with our own windows on XWayland; without its helper
    // there, one line on stderr and X11 alone.
    using OpenOver = std::unique_ptr<winsys::Desktop> (*)(std::unique_ptr<winsys::Desktop>&,
                                                         std::string*);
    struct Compositor {
        bool (*session)();
        OpenOver open;
    };
    const Compositor compositors[] = {
#ifdef ZANDREL_HAVE_GNOME
        {winsys::gnome::wayland_session_of_gnome, winsys::gnome::open_desktop},
#endif
#ifdef ZANDREL_HAVE_KWIN
        {winsys::kwin::wayland_session_of_kde, winsys::kwin::open_desktop},
#endif
        {nullptr, nullptr},
    };
    for (const Compositor& c : compositors) {
        if (!c.session || !c.session()) continue;
        if (auto over = c.open(desktop, &error)) {
            desktop = std::move(over);
        } else {
            std::fprintf(stderr, "zandrel: %s\n", error.c_str());
        }
        break;
    }
    return run(*desktop, cmdline);
#else
    std::fprintf(stderr, "zandrel: cannot open display %s: built without X11 support\n",
                 display ? display : "(unset)");
    return 1;
#endif
#endif
}
