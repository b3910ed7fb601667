# Run by CPack on the Windows packages' staging tree, before the zip is made of it:
# builds the MSI from the same files with wixl, into the build tree. wixl takes the
# files' names relative to the folder it runs in, so it runs in a folder of copies.
if(NOT CPACK_ZANDREL_WIXL)
  return()
endif()
set(files "${CPACK_TOPLEVEL_DIRECTORY}/msi-files")
file(REMOVE_RECURSE "${files}")
file(MAKE_DIRECTORY "${files}")
foreach(name zandrel.exe README.txt LICENSE.txt)
  file(COPY_FILE "${CPACK_TEMPORARY_DIRECTORY}/${name}" "${files}/${name}")
endforeach()
file(COPY_FILE "${CPACK_ZANDREL_ICON_FILE}" "${files}/zandrel.ico")
execute_process(
  COMMAND "${CPACK_ZANDREL_WIXL}" -a x64 -o "${CPACK_ZANDREL_MSI}"
          -D "Version=${CPACK_ZANDREL_MSI_VERSION}" -D ExeFile=zandrel.exe
          -D IconFile=zandrel.ico -D ReadmeFile=README.txt -D LicenseFile=LICENSE.txt
          "${CPACK_ZANDREL_WXS}"
  WORKING_DIRECTORY "${files}" RESULT_VARIABLE status ERROR_VARIABLE errors)
# wixl notes on stderr, in every run, that a part of its builder is not written yet.
string(REGEX REPLACE "[^\n]*builder\\.vala:[0-9]+: unimplemented\n?" "" errors "${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl failed (${status}): ${errors}")
endif()
if(errors)
  message(STATUS "wixl: ${errors}")
endif()
message(STATUS "Windows Installer package: ${CPACK_ZANDREL_MSI}")
