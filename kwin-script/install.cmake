# The KWin script: installed where KWin looks for scripts (every
# XDG_DATA_DIRS entry's kwin/scripts/), under its id.
include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/metadata.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kwin/scripts/zandrel)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/contents/code/main.js
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kwin/scripts/zandrel/contents/code)

# The script as Plasma installs it with kpackagetool (or "Get New..."): a zip of its
# folder, BUILD/zandrel-VERSION.kwinscript (cmake --build BUILD --target kwin_script_package).
set(zandrel_kwinscript ${CMAKE_BINARY_DIR}/zandrel-${PROJECT_VERSION}.kwinscript)
add_custom_command(
  OUTPUT ${zandrel_kwinscript}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zandrel_kwinscript}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zandrel_kwinscript} --format=zip
          metadata.json contents/code/main.js
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/metadata.json ${CMAKE_CURRENT_LIST_DIR}/contents/code/main.js
  COMMENT "Packing zandrel-${PROJECT_VERSION}.kwinscript")
add_custom_target(kwin_script_package DEPENDS ${zandrel_kwinscript})
