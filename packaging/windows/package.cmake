# Zandrel's Windows packages, made by `cmake --build BUILD --target package` in the
# Windows build tree, into that tree: the portable zip zandrel-VERSION-windows-x64.zip
# (zandrel.exe, README.txt, LICENSE.txt in a folder of the zip's name; CPack's ZIP
# generator), and the Windows Installer package zandrel-VERSION-x64.msi, built by wixl
# (msitools) from zandrel.wxs out of the same staged files (msi.cmake).
#
# Included by the Windows build (cmake/windows.cmake), which gives the program's target,
# zandrel, and makes the .ico of the exe's icon resource in win_icon_dir: the icon that
# the MSI's shortcut and uninstall entry show.
set(ZANDREL_ICON_FILE ${win_icon_dir}/zandrel.ico)
if(NOT TARGET zandrel OR NOT win_icon_dir)
  message(FATAL_ERROR "The Windows packages need the zandrel target and its icon")
endif()
find_program(ZANDREL_WIXL wixl)
if(NOT ZANDREL_WIXL)
  message(WARNING "wixl (Debian package wixl) was not found: the package target makes no MSI")
endif()

# The texts go as Windows text files: CRLF line ends, a .txt name that Notepad opens.
set(zandrel_windows_texts ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt
                          ${CMAKE_CURRENT_BINARY_DIR}/packaging/LICENSE.txt)
add_custom_command(
  OUTPUT ${zandrel_windows_texts}
  COMMAND ${CMAKE_COMMAND} -D SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/README.md
          -D TARGET=${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -D SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
          -D TARGET=${CMAKE_CURRENT_BINARY_DIR}/packaging/LICENSE.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
          ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
  COMMENT "Writing README.txt and LICENSE.txt with Windows line ends")
add_custom_target(zandrel_windows_texts ALL DEPENDS ${zandrel_windows_texts})

install(TARGETS zandrel RUNTIME DESTINATION .)
install(FILES ${zandrel_windows_texts} DESTINATION .)

# Windows Installer versions have three fields: 1.0 is 1.0.0.
string(REGEX MATCHALL "[0-9]+" zandrel_msi_version "${PROJECT_VERSION}.0.0")
list(SUBLIST zandrel_msi_version 0 3 zandrel_msi_version)
list(JOIN zandrel_msi_version . zandrel_msi_version)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zandrel)
set(CPACK_PACKAGE_VENDOR "The Zandrel authors")
set(CPACK_PACKAGE_FILE_NAME zandrel-${PROJECT_VERSION}-windows-x64)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
# Read by msi.cmake.
set(CPACK_ZANDREL_WIXL "${ZANDREL_WIXL}")
set(CPACK_ZANDREL_WXS ${CMAKE_CURRENT_LIST_DIR}/zandrel.wxs)
set(CPACK_ZANDREL_MSI_VERSION ${zandrel_msi_version})
set(CPACK_ZANDREL_MSI ${CMAKE_CURRENT_BINARY_DIR}/zandrel-${PROJECT_VERSION}-x64.msi)
set(CPACK_ZANDREL_ICON_FILE "${ZANDREL_ICON_FILE}")
include(CPack)
