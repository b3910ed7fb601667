# The GNOME Shell and KWin end-to-end tests on the desktops of other Debian
# releases: Debian 13 "trixie" (GNOME 48, KWin 6.3) and sid (GNOME 51,
# KWin 6.7), each in a root made by scripts/root.sh and cached in
# $ZANDREL_ROOTS_DIR (by default roots/ in this build tree). Per release, one
# step makes the root and builds Zandrel inside it with that release's
# compiler, warnings as errors (a CTest fixture, so that the suites wait for
# it), then the suites run inside. Each release has a label of its own
# (root-trixie, root-sid): `ctest -L root-sid` runs one alone.
option(ZANDREL_ROOT_TESTS "Run the GNOME and KWin tests in roots of other Debian releases" ON)
set(ZANDREL_ROOT_SUITES trixie sid CACHE STRING "The Debian releases whose roots the tests run in")
if(ZANDREL_ROOT_TESTS AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  # How many compilers the build in a root runs at once, and so how many
  # processors CTest counts it as.
  set(ZANDREL_ROOT_BUILD_JOBS 4 CACHE STRING "Parallel jobs of the build inside each root")
  set(in_root ${CMAKE_SOURCE_DIR}/tests/compositor/in_root.sh)
  # Every test binary of a GNOME or KWin area (tests/gnome*/, tests/kwin*/),
  # whether or not this machine's own desktop runs it.
  file(GLOB root_areas LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/tests
       ${CMAKE_SOURCE_DIR}/tests/gnome* ${CMAKE_SOURCE_DIR}/tests/kwin*)
  foreach(area ${root_areas})
    file(GLOB area_sources ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp)
    if(NOT area_sources)
      list(REMOVE_ITEM root_areas ${area})
    endif()
  endforeach()
  foreach(suite ${ZANDREL_ROOT_SUITES})
    set(build ${CMAKE_BINARY_DIR}/root-${suite})
    set(common ENVIRONMENT "ZANDREL_ROOTS_DEFAULT=${CMAKE_BINARY_DIR}/roots" SKIP_RETURN_CODE 77
               LABELS root-${suite})
    add_test(NAME root-${suite}-build
             COMMAND ${in_root} build ${suite} ${CMAKE_SOURCE_DIR} ${build} ${ZANDREL_ROOT_BUILD_JOBS})
    # Making a root takes about a minute, and the build one more: started
    # first (the highest cost), so that the rest of the run overlaps them.
    set_tests_properties(root-${suite}-build PROPERTIES ${common} FIXTURES_SETUP root-${suite}
                         TIMEOUT 1200 PROCESSORS ${ZANDREL_ROOT_BUILD_JOBS} COST 10000)
    foreach(area ${root_areas})
      add_test(NAME root-${suite}-${area}
               COMMAND ${in_root} run ${suite} ${CMAKE_SOURCE_DIR} ${build} ${build}/test_${area})
      set_tests_properties(root-${suite}-${area} PROPERTIES ${common}
                           FIXTURES_REQUIRED root-${suite} TIMEOUT 600 COST 5000)
    endforeach()
  endforeach()
endif()
