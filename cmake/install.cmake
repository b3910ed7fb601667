# Installing Zandrel like any program: the binary, its manual page, the menu entry,
# icons made from the program's own icon resource, and AppStream metadata, in the GNU
# directories under CMAKE_INSTALL_PREFIX (cmake --install BUILD --prefix P); and the
# Debian package CPack makes of the same files (cmake --build BUILD --target package).
include(GNUInstallDirs)

include(${CMAKE_CURRENT_LIST_DIR}/about.cmake)
set(ZANDREL_SCREENSHOT_URL "${ZANDREL_HOMEPAGE}docs/openbox_attached.png"
    CACHE STRING "Where software centres fetch the screenshot (the README's picture)")
# The AppStream component: a reverse domain name, kept once chosen.
set(ZANDREL_APPSTREAM_ID org.example.zandrel)

set(zandrel_packaging ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(zandrel_generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# --- The icons: icon 1000 of the compiled resources, as PNGs of the menu's sizes ----
add_executable(zicons tools/icons/main.cpp)
target_link_libraries(zicons PRIVATE zandrel_res PkgConfig::CAIRO)
set(zandrel_icon_sizes 16 32 48 64)
set(zandrel_icon_files)
foreach(size ${zandrel_icon_sizes})
  list(APPEND zandrel_icon_files ${zandrel_generated}/icons/${size}x${size}/apps/zandrel.png)
endforeach()
add_custom_command(
  OUTPUT ${zandrel_icon_files}
  COMMAND zicons ${zandrel_generated}/icons ${zandrel_icon_sizes}
  DEPENDS zicons
  COMMENT "Drawing the menu icons from the icon resource")
add_custom_target(zandrel_icons ALL DEPENDS ${zandrel_icon_files})

# --- The texts that carry the version and the addresses ------------------------------
configure_file(${zandrel_packaging}/zandrel.1.in ${zandrel_generated}/zandrel.1 @ONLY)
configure_file(${zandrel_packaging}/zandrel.metainfo.xml.in
               ${zandrel_generated}/${ZANDREL_APPSTREAM_ID}.metainfo.xml @ONLY)
# Every file that names the release's version (NEWS, the changelogs, the spec, the
# KWin script's metadata) must name this one.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
                        -DVERSION=${PROJECT_VERSION} -P ${zandrel_packaging}/versions.cmake
                RESULT_VARIABLE zandrel_versions_agree)
if(NOT zandrel_versions_agree EQUAL 0)
  message(FATAL_ERROR "the files above must name version ${PROJECT_VERSION}")
endif()
foreach(f NEWS debian/changelog packaging/rpm/zandrel.spec kwin-script/metadata.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
endforeach()

# --- What is installed -------------------------------------------------------------------
install(TARGETS zandrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${zandrel_generated}/zandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zandrel_packaging}/zandrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zandrel_generated}/${ZANDREL_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${zandrel_icon_sizes})
  install(FILES ${zandrel_generated}/icons/${size}x${size}/apps/zandrel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# --- The Debian package -------------------------------------------------------------------
# Made of the files installed above. Its own files (Debian's copyright, changelog and
# lintian overrides) and the stripping and compressing it asks for are done on the
# package's staging tree only, by packaging/package_files.cmake. (The RPM is built from
# the release tarball by packaging/rpm/zandrel.spec, as Fedora builds it.)
find_program(ZANDREL_GZIP gzip)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zandrel)
set(CPACK_PACKAGE_VENDOR "The Zandrel authors")
# The summary and the long description are debian/control's, written once: the long
# one's lines there are indented by a space, a blank line is a dot.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/debian/control zandrel_control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/debian/control)
if(NOT zandrel_control MATCHES "\nDescription: ([^\n]+)\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "debian/control: no Description of the binary package")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) \.\n" "\\1\n" CPACK_PACKAGE_DESCRIPTION "${CMAKE_MATCH_2}")
string(REGEX REPLACE "(^|\n) " "\\1" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "${ZANDREL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZANDREL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialog's text is laid out for DejaVu Sans, a font no library asks for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)

set(CPACK_PRE_BUILD_SCRIPTS ${zandrel_packaging}/package_files.cmake)
# Read by package_files.cmake.
set(CPACK_ZANDREL_GZIP "${ZANDREL_GZIP}")
set(CPACK_ZANDREL_STRIP "${CMAKE_STRIP}")
set(CPACK_ZANDREL_OVERRIDES ${CMAKE_CURRENT_SOURCE_DIR}/debian/zandrel.lintian-overrides)
set(CPACK_ZANDREL_COPYRIGHT ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright)
set(CPACK_ZANDREL_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog)
set(CPACK_ZANDREL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_ZANDREL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zandrel)
include(CPack)

# --- Checks of the installed texts -----------------------------------------------------
# Each needs its tool (scripts/packages.sh installs them) and is skipped without it.
if(BUILD_TESTING)
  function(zandrel_check name tool)
    add_test(NAME packaging.${name}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/run_tool.sh ${tool} ${ARGN})
    set_tests_properties(packaging.${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS unit)
  endfunction()
  zandrel_check(mandoc_lint mandoc -T lint -W warning ${zandrel_generated}/zandrel.1)
  zandrel_check(desktop_file desktop-file-validate ${zandrel_packaging}/zandrel.desktop)
  zandrel_check(appstream appstreamcli validate --no-net --pedantic
                ${zandrel_generated}/${ZANDREL_APPSTREAM_ID}.metainfo.xml)
  add_test(NAME packaging.help_matches_manual
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/options_test.sh
                   $<TARGET_FILE:zandrel> ${zandrel_generated}/zandrel.1)
  add_test(NAME packaging.install_tree
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/install_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_VERSION} ${ZANDREL_APPSTREAM_ID})
  set_tests_properties(packaging.help_matches_manual packaging.install_tree
                       PROPERTIES LABELS unit)
endif()
