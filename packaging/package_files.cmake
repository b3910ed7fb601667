# Run by CPack on each package's staging tree, before the package is made of it:
# strips the program as dh_strip does, compresses the manual page, and adds
# the package's own files: the copyright file, the changelog and lintian's overrides.
# Compressed the way Debian wants it: gzip -9n, smallest, with no name and no time stamp.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT CPACK_ZANDREL_GZIP OR NOT CPACK_ZANDREL_STRIP)
  message(FATAL_ERROR "gzip and strip are needed to make the packages")
endif()

function(gzip_into source target)
  execute_process(COMMAND "${CPACK_ZANDREL_GZIP}" -9n -c "${source}"
                  OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# copy_into(source folder name): a copy readable by all, the folder made as needed.
function(copy_into source folder name)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${folder}/${name}")
  file(CHMOD "${folder}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

execute_process(COMMAND "${CPACK_ZANDREL_STRIP}" --remove-section=.comment --remove-section=.note
                        "${root}/bin/zandrel" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strip ${root}/bin/zandrel: ${status}")
endif()

set(man "${root}/${CPACK_ZANDREL_MANDIR}/man1/zandrel.1")
gzip_into("${man}" "${man}.gz")
file(REMOVE "${man}")

set(doc "${root}/${CPACK_ZANDREL_DOCDIR}")
copy_into("${CPACK_ZANDREL_COPYRIGHT}" "${doc}" copyright)
# A package whose version has no Debian revision is native: its changelog is
# changelog.gz rather than changelog.Debian.gz.
gzip_into("${CPACK_ZANDREL_CHANGELOG}" "${doc}/changelog.gz")
copy_into("${CPACK_ZANDREL_OVERRIDES}" "${root}/share/lintian/overrides" zandrel)
