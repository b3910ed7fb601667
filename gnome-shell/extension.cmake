# The GNOME Shell extension, in the two forms the Shell loads: an ES module for
# GNOME 45 and later, a legacy script for GNOME 43 and 44. A Shell loads only one
# of the two forms, and one UUID is one folder, so each form is its own extension
# with its own UUID and shell versions, and both are installed side by side; the
# Shell runs the one made for it and sees the other as out of date. The services
# are written once (service.js): the ES module imports them; the legacy script is
# made of them by legacy.cmake.
#
# In the build tree, gnome-shell/UUID/ holds each extension's metadata.json.in
# (the executable still to fill in) and the legacy extension.js. The metadata is
# finished at install time, so that `cmake --install --prefix` names the program
# where it is installed.
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/about.cmake)
set(ZANDREL_EXTENSION_UUID_LEGACY zandrel@zandrel.org)
set(ZANDREL_EXTENSION_UUID zandrel-gnome45@zandrel.org)
# The Shell versions each one lists. Each version of the ES module's that has
# typings is type-checked against them (gnome-shell/tests.cmake).
set(ZANDREL_SHELL_VERSIONS_LEGACY 43 44)
set(ZANDREL_SHELL_VERSIONS_MODULE 45 46 47 48 49 50 51)
set(zandrel_shell_src ${CMAKE_CURRENT_LIST_DIR})
set(zandrel_shell_bin ${CMAKE_BINARY_DIR}/gnome-shell)

# metadata.json.in of each UUID; the executable's slot is kept for later.
set(ZANDREL_EXECUTABLE "@ZANDREL_EXECUTABLE@")
foreach(form LEGACY MODULE)
  if(form STREQUAL LEGACY)
    set(ZANDREL_UUID ${ZANDREL_EXTENSION_UUID_LEGACY})
  else()
    set(ZANDREL_UUID ${ZANDREL_EXTENSION_UUID})
  endif()
  list(JOIN ZANDREL_SHELL_VERSIONS_${form} "\", \"" ZANDREL_SHELL_VERSIONS)
  set(ZANDREL_SHELL_VERSIONS "\"${ZANDREL_SHELL_VERSIONS}\"")
  configure_file(${zandrel_shell_src}/metadata.json.in
                 ${zandrel_shell_bin}/${ZANDREL_UUID}/metadata.json.in @ONLY)
endforeach()
unset(ZANDREL_EXECUTABLE)

set(zandrel_legacy_js ${zandrel_shell_bin}/${ZANDREL_EXTENSION_UUID_LEGACY}/extension.js)
add_custom_command(
  OUTPUT ${zandrel_legacy_js}
  COMMAND ${CMAKE_COMMAND} -DSERVICE=${zandrel_shell_src}/service.js
          -DENTRY=${zandrel_shell_src}/legacy/extension.js -DOUTPUT=${zandrel_legacy_js}
          -P ${zandrel_shell_src}/legacy.cmake
  DEPENDS ${zandrel_shell_src}/service.js ${zandrel_shell_src}/legacy/extension.js
          ${zandrel_shell_src}/legacy.cmake
  COMMENT "Making the legacy GNOME Shell extension")
add_custom_target(gnome_shell_extension ALL DEPENDS ${zandrel_legacy_js})

# Installed where the Shell looks for extensions.
function(zandrel_install_extension uuid)
  set(dir ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/${uuid})
  install(FILES ${ARGN} DESTINATION ${dir})
  install(CODE "
    file(READ \"${zandrel_shell_bin}/${uuid}/metadata.json.in\" metadata)
    string(REPLACE \"@ZANDREL_EXECUTABLE@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zandrel\"
           metadata \"\${metadata}\")
    file(WRITE \"${zandrel_shell_bin}/${uuid}/metadata.json\" \"\${metadata}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${dir}\" TYPE FILE
         FILES \"${zandrel_shell_bin}/${uuid}/metadata.json\")
  ")
endfunction()
zandrel_install_extension(${ZANDREL_EXTENSION_UUID_LEGACY} ${zandrel_legacy_js})
zandrel_install_extension(${ZANDREL_EXTENSION_UUID}
                          ${zandrel_shell_src}/extension.js ${zandrel_shell_src}/service.js)

# The zips that extensions.gnome.org takes and `gnome-extensions install` puts in a
# user's folder, one for each form, made by `gnome-extensions pack`
# (cmake --build BUILD --target gnome_extension_zips): BUILD/extension-zips/
# UUID.shell-extension.zip. A zip comes apart from the program, so its metadata
# names both places a package or `cmake --install` puts zandrel.
find_program(GNOME_EXTENSIONS gnome-extensions)
set(zandrel_zip_dir ${CMAKE_BINARY_DIR}/extension-zips)
# Lists go to the script with | between their items.
set(zandrel_zip_executables "/usr/bin/zandrel|/usr/local/bin/zandrel")
set(zandrel_zips)
foreach(form LEGACY MODULE)
  if(form STREQUAL LEGACY)
    set(uuid ${ZANDREL_EXTENSION_UUID_LEGACY})
    set(sources "${zandrel_legacy_js}")
  else()
    set(uuid ${ZANDREL_EXTENSION_UUID})
    set(sources "${zandrel_shell_src}/extension.js|${zandrel_shell_src}/service.js")
  endif()
  set(zip ${zandrel_zip_dir}/${uuid}.shell-extension.zip)
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -DTOOL=${GNOME_EXTENSIONS} -DUUID=${uuid}
            -DMETADATA=${zandrel_shell_bin}/${uuid}/metadata.json.in
            "-DEXECUTABLES=${zandrel_zip_executables}" "-DSOURCES=${sources}"
            -DSTAGE=${zandrel_shell_bin}/zip-stage/${uuid} -DOUT=${zandrel_zip_dir}
            -P ${zandrel_shell_src}/pack.cmake
    DEPENDS ${zandrel_legacy_js} ${zandrel_shell_src}/extension.js ${zandrel_shell_src}/service.js
            ${zandrel_shell_bin}/${uuid}/metadata.json.in ${zandrel_shell_src}/pack.cmake
    COMMENT "Packing ${uuid}.shell-extension.zip" VERBATIM)
  list(APPEND zandrel_zips ${zip})
endforeach()
add_custom_target(gnome_extension_zips DEPENDS ${zandrel_zips})
