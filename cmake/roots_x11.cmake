# The X11 end-to-end tests under the window managers of a newer Debian, and the
# Windows tests under its wine, run inside a root of that release
# (scripts/root.sh, list `x11wine`). The root is made, and Zandrel and its test
# programs built in it by the root's own compiler with warnings as errors, by a
# fixture; zandrel.exe and the Win32 test programs stay those of the Windows
# build tree (ZANDREL_WIN32_DIR), handed in by path. Each run gets a network
# namespace of its own too, so that its X servers' abstract sockets never meet
# those of the tests outside, which use the same display numbers.
#
# Labels: root-SUITE on all of them, with x11 or win32, so that
# `ctest -L root-trixie` runs one root alone.
#
# Under the window managers, only those whose upstream version the release
# changes run there: the rest are the same programs as outside. openbox is
# the same release in Debian 12 and 13, but the wine tests run under it.

# Making a root needs root; a build made as another user leaves these out, and
# so does ZANDREL_ROOT_TESTS=OFF (the builds inside the roots).
execute_process(COMMAND id -u OUTPUT_VARIABLE zandrel_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(zandrel_uid STREQUAL "0")
  set(zandrel_roots_default ON)
else()
  set(zandrel_roots_default OFF)
endif()
option(ZANDREL_ROOT_X11_TESTS "Run the X11 and wine tests inside roots of newer Debian releases"
       ${zandrel_roots_default})

# zandrel_root_x11_tests(SUITE WM...): the fixture that makes SUITE's root and
# builds in it, the wine tests, and one test for each window manager, named as
# the X11 tests' parameters name it.
function(zandrel_root_x11_tests suite)
  set(root_build ${CMAKE_BINARY_DIR}/root-${suite}-x11wine)
  set(fixture root_${suite}_x11wine)
  # The roots in $ZANDREL_ROOTS_DIR, else with the GNOME and KWin suites' in
  # this build tree.
  set(root_sh sh -c
      "export ZANDREL_ROOTS_DIR=\"\${ZANDREL_ROOTS_DIR:-${CMAKE_BINARY_DIR}/roots}\" && exec \"${CMAKE_SOURCE_DIR}/scripts/root.sh\" \"$@\""
      root.sh)
  set(binds --bind ${CMAKE_SOURCE_DIR} --bind ${CMAKE_BINARY_DIR})
  set(win32_args)
  if(ZANDREL_WIN32_DIR)
    list(APPEND binds --bind ${ZANDREL_WIN32_DIR})
    set(win32_args -DZANDREL_WIN32_DIR=${ZANDREL_WIN32_DIR})
  endif()
  # The nested build registers no roots of its own.
  set(configure cmake -S ${CMAKE_SOURCE_DIR} -B ${root_build} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DZANDREL_ROOT_TESTS=OFF ${win32_args})
  set(targets test_x11 zandrel odd_client)
  if(ZANDREL_WIN32_DIR)
    list(APPEND targets test_win32)
  endif()
  list(JOIN configure " " configure_line)
  list(JOIN targets " " targets_line)
  add_test(NAME root-${suite}-x11wine-build
           COMMAND ${root_sh} run ${suite} x11wine ${binds} -- sh -c
                   "${configure_line} >/dev/null && cmake --build ${root_build} -j 6 --target ${targets_line}")
  # Started first, so that the rest of the run overlaps it.
  set_tests_properties(root-${suite}-x11wine-build PROPERTIES
    FIXTURES_SETUP ${fixture} LABELS "root-${suite}" PROCESSORS 6 TIMEOUT 900 COST 10000)

  # What runs inside: the nested build's own CTest, chosen by label or name.
  # Everything the tests start is installed there: a server or window manager
  # that does not start fails its tests instead of skipping them. The whole
  # set of window managers runs there beside the rest of the run: a condition
  # is waited for up to 15 s.
  set(inner ${root_sh} run ${suite} x11wine ${binds} --env ZANDREL_REQUIRE_SERVERS=1 --env ZANDREL_WAIT_MS=15000 -- unshare --net
            ctest --test-dir ${root_build} --output-on-failure --no-tests=error)
  if(ZANDREL_WIN32_DIR)
    # Each wine test counts as three processors inside as well: three at once,
    # or as many as the processors this run may use allow (one on two).
    add_test(NAME root-${suite}-win32
             COMMAND ${root_sh} run ${suite} x11wine ${binds} --env ZANDREL_REQUIRE_SERVERS=1
                     --env ZANDREL_WAIT_MS=15000 -- unshare --net sh -c
                     "n=$(nproc); [ $n -le 9 ] || n=9; exec ctest --test-dir ${root_build} --output-on-failure --no-tests=error -L win32 -j $n")
    set_tests_properties(root-${suite}-win32 PROPERTIES
      FIXTURES_REQUIRED ${fixture} LABELS "root-${suite};win32" PROCESSORS 9 TIMEOUT 900)
  endif()
  foreach(wm ${ARGN})
    # A parameterised case's name ends in the window manager's, and CTest
    # shows what the parameter holds after it.
    add_test(NAME root-${suite}-x11-${wm} COMMAND ${inner} -R "/${wm}( |$)" -j 3)
    set_tests_properties(root-${suite}-x11-${wm} PROPERTIES
      FIXTURES_REQUIRED ${fixture} LABELS "root-${suite};x11" PROCESSORS 3 TIMEOUT 900)
  endforeach()
endfunction()

if(ZANDREL_ROOT_TESTS AND ZANDREL_ROOT_X11_TESTS AND ZANDREL_HAVE_X11 AND XCB_XINPUT_FOUND)
  # Debian 13: kwin_x11 6.3, mutter 48, muffin 6.4, marco 1.26.2, xfwm4 4.20,
  # icewm 3.7, i3 4.24 and fluxbox 1.3.7, where Debian 12 has kwin_x11 5.27,
  # mutter 43, muffin 5.6, marco 1.26.1, xfwm4 4.18, icewm 3.3, i3 4.22 and
  # fluxbox 1.3.5; and wine 10 where Debian 12 has wine 8.
  # FIXME: in a crowded run, muffin 6.4 now and then never shows our icon
  # minimised (Zandrel attached at start stays unfolded), and mutter 48 now and
  # then keeps a target that hide mode showed again from going back within 5 s
  # of SIGTERM, 39 px off its place; both are left out until that is mended.
  # Debian 12's muffin and mutter run on the host.
  zandrel_root_x11_tests(trixie KwinX11 Marco Xfwm4 Xfwm4Compositing Icewm I3 Fluxbox)
endif()
