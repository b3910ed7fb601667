# cmake -DSOURCE_DIR=DIR -DVERSION=X.Y -P versions.cmake
# Every file that names the release's version names this one, the project's
# (CMakeLists.txt): the newest entry of NEWS, of the Debian changelog and of the
# spec file's, the spec's Version, and the KWin script's metadata. One line
# on stderr for each that does not, and a failure.
set(errors "")
function(expect file regex what)
  file(READ "${SOURCE_DIR}/${file}" text)
  if(NOT text MATCHES "${regex}")
    string(APPEND errors "${file}: ${what} is not ${VERSION}\n")
    set(errors "${errors}" PARENT_SCOPE)
  endif()
endfunction()
string(REPLACE "." "\\." v "${VERSION}")
expect(NEWS "^Zandrel ${v} \\(" "the newest entry")
expect(debian/changelog "^zandrel \\(${v}\\) " "the newest entry")
expect(packaging/rpm/zandrel.spec "\nVersion: +${v}\n" "Version")
expect(packaging/rpm/zandrel.spec "\n%changelog\n\\*[^\n]* - ${v}-[0-9]+\n" "the newest changelog entry")
expect(kwin-script/metadata.json "\"Version\": \"${v}\"" "the KPlugin Version")
if(errors)
  message(FATAL_ERROR "${errors}")
endif()
