# The KWin script: installed where KWin looks for scripts (every
# XDG_DATA_DIRS entry's kwin/scripts/), under its id.
include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/metadata.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kwin/scripts/zandrel)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/contents/code/main.js
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kwin/scripts/zandrel/contents/code)
