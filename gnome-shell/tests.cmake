# The extension's own tests; the GNOME tests run the legacy one end to end.
#
# The making of the legacy extension from the services, on a small fixture.
add_test(NAME gnome_extension.legacy
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tests/gnome_extension/legacy_test.sh
                 ${CMAKE_CURRENT_LIST_DIR}/legacy.cmake)
set_tests_properties(gnome_extension.legacy PROPERTIES LABELS "gnome_extension;unit")

# The ES-module extension is type-checked against the typings of each GNOME
# Shell it is made for that has typings published (none for 51 yet). Each test
# installs its typings from the lock file (npm ci) the first time, into the build
# tree; it is skipped where node or npm is missing.
foreach(version ${ZANDREL_SHELL_VERSIONS_MODULE})
  if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/typecheck/gnome-${version}/package-lock.json)
    continue()
  endif()
  add_test(NAME gnome_extension.types_${version}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/typecheck/check.sh ${version} ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/gnome-shell/typecheck)
  set_tests_properties(gnome_extension.types_${version} PROPERTIES
                       SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS gnome_extension)
endforeach()
