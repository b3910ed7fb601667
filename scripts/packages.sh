# shellcheck shell=bash disable=SC2034  # the lists are used by the scripts that source this file
# The Debian packages that scripts/run.sh and scripts/test.sh need, and the
# step that installs those of them that are missing. Sourced by both scripts.

# The build: CMake's configure step looks for GoogleTest and RapidCheck as
# well, since the tests are part of every build tree. DejaVu is the font the
# dialog is drawn in.
zandrel_build_packages=(
    cmake g++ make pkg-config
    libcairo2-dev libpango1.0-dev fonts-dejavu-core
    libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-keysyms1-dev
    libxcb-randr0-dev libxcb-xinerama0-dev libxcb-xinput-dev libxcb-record0-dev libglib2.0-dev
    libjson-glib-dev libgtest-dev librapidcheck-dev
)
# A virtual display with a window manager, xclock as a target, and the tools
# that drive the pointer, read window geometry and take screenshots.
zandrel_demo_packages=(xvfb openbox xdotool x11-apps x11-utils imagemagick)
# For the end-to-end tests: further target windows (zenity's is a GTK window
# that draws its own frame), more window managers to run them under (xfwm4
# reads its settings over a D-Bus session; i3 tiles), several monitors (a nested Xephyr
# with Xinerama heads, and xrandr to set monitors), and a headless GNOME Shell
# with native Wayland targets (a GTK 3 window in Python, foot); a headless
# KWin, driven through its fake-input protocol (a small Wayland client built
# from the protocol's description), and node for the KWin script's own test.
zandrel_test_packages=(xterm zenity fluxbox icewm xfwm4 dbus-daemon xserver-xephyr x11-xserver-utils
    gnome-shell gjs xwayland dconf-cli python3-gi gir1.2-gtk-3.0 foot i3-wm
    kwin-wayland libwayland-dev plasma-wayland-protocols)
# The window managers of the big desktops: Plasma's kwin_x11 with its Breeze
# frames, mutter (GNOME on Xorg), Cinnamon's muffin and MATE's marco, which
# abort at start without the settings schemas of their desktops' daemons.
zandrel_test_packages+=(kwin-x11 kwin-style-breeze mutter muffin cinnamon-settings-daemon marco
    mate-settings-daemon-common)
# The type check of the extension for GNOME 45 and later runs TypeScript, which
# npm installs; a machine whose Node.js comes with its own npm keeps that. The
# KWin script's own test runs under the same node.
command -v npm >/dev/null || zandrel_test_packages+=(nodejs npm)
# The Windows build and its tests under wine: mingw-w64's posix-thread
# compilers and windres, and a 64-bit wine with its fonts.
zandrel_win32_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 mingw-w64-tools wine wine64 libwine fonts-wine)
# For the packages and their checks: CPack's Debian generator reads binaries with
# file and finds the dependencies with dpkg-shlibdeps; the spec file's build runs
# rpmbuild (rpm); the checkers of the manual page, the menu entry, the AppStream
# metadata and the packages (lintian, rpmlint); man to find the installed manual page;
# gnome-extensions (gnome-shell, with gjs for the Shell's extensions service) packs
# the extension's zips, and with the headless GNOME Shell and KWin, kpackagetool5
# and xdotool tries them and the KWin script's package.
zandrel_package_packages=(dpkg-dev file mandoc desktop-file-utils appstream lintian man-db
    rpm rpmlint gnome-shell gjs dconf-cli dbus-daemon xwayland kwin-wayland kpackagetool5 xdotool)
# The Windows packages and their checks (with the Windows build's packages above):
# wixl builds the MSI, msitools' msiinfo and msidump read it, unzip opens the zip.
zandrel_windows_package_packages=(wixl msitools unzip)
# The fuzzers: clang with its libFuzzer.
zandrel_fuzz_packages=(clang libfuzzer-14-dev)

# zandrel_install_missing PACKAGE...: installs with apt-get (as root, or through
# sudo) those of the packages that are not installed yet; when all of them are,
# it does nothing and asks no package server.
zandrel_install_missing() {
    local p missing=() sudo=()
    for p in "$@"; do
        [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}" >&2
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Installing packages needs root or sudo; install them and run again." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    # apt's progress goes to stderr, so that a script's own output stays clean.
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# What scripts/root.sh needs on the host to make the roots below.
zandrel_roots_packages=(mmdebstrap)
# The Debian roots of other releases (scripts/root.sh makes them with mmdebstrap,
# LIST naming one of these): `desktop` holds what the build and the GNOME Shell and
# KWin end-to-end tests need: plasma-integration, without which KWin 6 under
# XDG_CURRENT_DESKTOP=KDE dies at start in Qt's theme set-up, Breeze's frames,
# xterm, the X11 target with a frame of the compositor's own; and the tools that
# install the desktops' own packages: Plasma's kpackagetool6 for the KWin script's,
# with kwin-common, whose plugin tells it what a KWin/Script package holds, and gjs,
# which runs the Shell's extensions service that `gnome-extensions` talks to.
zandrel_root_desktop_packages=("${zandrel_build_packages[@]}"
    dbus-daemon gnome-shell xwayland dconf-cli python3-gi gir1.2-gtk-3.0 foot
    kwin-wayland libwayland-dev plasma-wayland-protocols plasma-integration kwin-style-breeze
    xdotool x11-utils xterm kpackagetool6 kwin-common gjs)
# `x11wine` holds what the X11 end-to-end tests under the window managers and
# the Windows tests under wine need: the build, a virtual display and nested
# one, the window managers (those of the big desktops with the settings schemas
# they abort without), the target clients and tools that drive and read the
# windows, a 64-bit wine with its fonts, and the MSI tools that the tests of the
# MSI build an older package with and read it by. The Windows programs
# themselves are cross-built on the host and handed in.
zandrel_root_x11wine_packages=("${zandrel_build_packages[@]}"
    "${zandrel_demo_packages[@]}" xterm zenity dbus-daemon xserver-xephyr x11-xserver-utils
    fluxbox icewm xfwm4 i3-wm kwin-x11 kwin-style-breeze mutter muffin cinnamon-settings-daemon
    marco mate-settings-daemon-common
    wine wine64 libwine fonts-wine "${zandrel_windows_package_packages[@]}")
# `pkgbuild`: what sbuild's chroots hold before a build, build-essential and
# apt, so that a source package's Build-Depends, installed from its
# debian/control into a throwaway layer over the root, are all it builds with.
zandrel_root_pkgbuild_packages=(build-essential)
# `pkgcheck`: the release's own checkers of what was built: lintian, and
# autopkgtest, which installs the package and its tests' Depends there.
zandrel_root_pkgcheck_packages=(lintian autopkgtest)
