# The GNOME Shell extension: installed where the Shell looks for extensions,
# with metadata that names the installed program as the one it serves. The
# metadata is written at install time, so that `cmake --install --prefix`
# names the program where it is installed.
include(GNUInstallDirs)
set(ZANDREL_EXTENSION_DIR ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/zandrel@zandrel.org)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/extension.js DESTINATION ${ZANDREL_EXTENSION_DIR})
install(CODE "
  file(READ \"${CMAKE_CURRENT_LIST_DIR}/metadata.json.in\" metadata)
  string(REPLACE \"@ZANDREL_EXECUTABLE@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zandrel\"
         metadata \"\${metadata}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/gnome-shell/metadata.json\" \"\${metadata}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${ZANDREL_EXTENSION_DIR}\" TYPE FILE
       FILES \"${CMAKE_BINARY_DIR}/gnome-shell/metadata.json\")
")
