# The GNOME Shell extension: installed where the Shell looks for extensions,
# with metadata that names the installed program as the one it serves.
include(GNUInstallDirs)
set(ZANDREL_EXECUTABLE ${CMAKE_INSTALL_FULL_BINDIR}/zandrel)
configure_file(${CMAKE_CURRENT_LIST_DIR}/metadata.json.in
               ${CMAKE_BINARY_DIR}/gnome-shell/metadata.json @ONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/extension.js ${CMAKE_BINARY_DIR}/gnome-shell/metadata.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/zandrel@zandrel.org)
