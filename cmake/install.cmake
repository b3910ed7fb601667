# Installing Zandrel like any program: the binary, its manual page, the menu entry,
# icons made from the program's own icon resource, and AppStream metadata, in the GNU
# directories under CMAKE_INSTALL_PREFIX (cmake --install BUILD --prefix P); and the
# Debian package CPack makes of the same files (cmake --build BUILD --target package).
include(GNUInstallDirs)

# Who makes the package and where the project lives, for the package's control
# fields, its copyright file and the AppStream metadata.
set(ZANDREL_MAINTAINER "Zandrel maintainers <maintainers@zandrel.example.org>"
    CACHE STRING "The package's Maintainer field: name <address>")
set(ZANDREL_HOMEPAGE "https://zandrel.example.org/"
    CACHE STRING "The project's home page, ending in /")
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
# The licence is LICENSE, written once: Debian's copyright file quotes its terms (what
# follows the copyright line) in its own layout, each line indented, a blank line a dot.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE zandrel_license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" ZANDREL_LICENSE_TEXT "${zandrel_license}")
string(STRIP "${ZANDREL_LICENSE_TEXT}" ZANDREL_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" ZANDREL_LICENSE_TEXT "${ZANDREL_LICENSE_TEXT}")
string(REPLACE "\n" "\n " ZANDREL_LICENSE_TEXT " ${ZANDREL_LICENSE_TEXT}")
configure_file(${zandrel_packaging}/copyright.in ${zandrel_generated}/copyright @ONLY)

# The package's changelog is written by hand; its newest entry must be this version.
file(STRINGS ${zandrel_packaging}/changelog zandrel_changelog_top LIMIT_COUNT 1)
if(NOT zandrel_changelog_top MATCHES "^zandrel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins \"${zandrel_changelog_top}\": "
                      "add an entry for version ${PROJECT_VERSION} on top")
endif()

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

# --- The Debian package, and the RPM ---------------------------------------------------------
# Both are made of the files installed above. Each one's own files (Debian's copyright,
# changelog and lintian overrides; the RPM's licence) and the stripping and compressing
# both ask for are done on the package's staging tree only, by packaging/package_files.cmake.
# The RPM is made where rpmbuild is installed (Debian's package rpm).
find_program(ZANDREL_GZIP gzip)
find_program(ZANDREL_RPMBUILD rpmbuild)
set(CPACK_GENERATOR DEB)
if(ZANDREL_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
set(CPACK_PACKAGE_NAME zandrel)
set(CPACK_PACKAGE_VENDOR "The Zandrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep one window out of the mouse cursor's way")
# The long description, in lines that fit an 80-column terminal.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Zandrel is attached to one other window, by pointing at its title bar\n"
       "and pressing F7, or by naming its title on the command line. Whenever\n"
       "the mouse cursor enters that window, the window jumps to the next corner\n"
       "of the screen, or disappears until the cursor has left its area. Holding\n"
       "CTRL while entering the window lets one work in it; unattaching and\n"
       "closing Zandrel put the window back where it was.\n"
       "It works with X11 windows, under a window manager or without one.")
set(CPACK_PACKAGE_CONTACT "${ZANDREL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZANDREL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialog's text is laid out for DejaVu Sans, a font no library asks for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)

# The RPM: zandrel-VERSION-RELEASE.ARCH.rpm, its requirements the libraries rpmbuild
# finds the program linked with, and by hand the font the dialog is laid out for, by
# its Fedora name. Fedora has no package groups (rpm's word for none is Unspecified).
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Unspecified)
set(CPACK_RPM_PACKAGE_URL "${ZANDREL_HOMEPAGE}")
set(CPACK_RPM_PACKAGE_SUMMARY "Keep one window out of the mouse cursor's way")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
# The menu entry and the extension name the program in /usr/bin: not relocatable.
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_REQUIRES dejavu-sans-fonts)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${ZANDREL_MAINTAINER}")
set(zandrel_licensedir ${CMAKE_INSTALL_DATADIR}/licenses/zandrel)
set(CPACK_RPM_USER_FILELIST "%license /usr/${zandrel_licensedir}/LICENSE")
# The folders of Fedora's filesystem package are not the package's. Those of packages it
# does not require (hicolor-icon-theme's icon folders, gnome-shell's extensions folder,
# kwin's scripts folder) it owns as well, as Fedora asks, so that none is left behind
# without an owner when it goes.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/man /usr/share/man/man1
    /usr/share/licenses /usr/share/icons)
# rpm's changelog, written from the Debian one: each entry's bullets, under a line of
# its date, its author and its version-release.
file(READ ${zandrel_packaging}/changelog zandrel_changelog)
string(REPLACE ";" "\\;" zandrel_changelog "${zandrel_changelog}")
string(REPLACE "\n" ";" zandrel_changelog "${zandrel_changelog}")
set(zandrel_rpm_changelog "")
foreach(line IN LISTS zandrel_changelog)
  if(line MATCHES "^zandrel \\(([^)]+)\\) ")
    set(entry_version ${CMAKE_MATCH_1})
    set(entry_text "")
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND entry_text "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND entry_text "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND zandrel_rpm_changelog
           "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}"
           " - ${entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${entry_text}\n")
  endif()
endforeach()
file(WRITE ${zandrel_generated}/rpm-changelog "${zandrel_rpm_changelog}")
set(CPACK_RPM_CHANGELOG_FILE ${zandrel_generated}/rpm-changelog)

set(CPACK_PRE_BUILD_SCRIPTS ${zandrel_packaging}/package_files.cmake)
# Read by package_files.cmake.
set(CPACK_ZANDREL_GZIP "${ZANDREL_GZIP}")
set(CPACK_ZANDREL_STRIP "${CMAKE_STRIP}")
set(CPACK_ZANDREL_OVERRIDES ${zandrel_packaging}/lintian-overrides)
set(CPACK_ZANDREL_COPYRIGHT ${zandrel_generated}/copyright)
set(CPACK_ZANDREL_CHANGELOG ${zandrel_packaging}/changelog)
set(CPACK_ZANDREL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_ZANDREL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zandrel)
set(CPACK_ZANDREL_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_ZANDREL_LICENSEDIR ${zandrel_licensedir})
include(CPack)

# --- Checks of the installed texts -----------------------------------------------------
# Each needs its tool (scripts/packages.sh installs them) and is skipped without it.
if(BUILD_TESTING)
  function(zandrel_check name tool)
    add_test(NAME packaging.${name}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/run_tool.sh ${tool} ${ARGN})
    set_tests_properties(packaging.${name} PROPERTIES SKIP_RETURN_CODE 77)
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
endif()
