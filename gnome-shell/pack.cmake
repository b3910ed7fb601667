# cmake -DTOOL=gnome-extensions -DUUID=U -DMETADATA=metadata.json.in -DEXECUTABLES='a|b'
#       -DSOURCES='a.js|b.js' -DSTAGE=DIR -DOUT=DIR -P pack.cmake
# Packs one extension as extensions.gnome.org takes it: its metadata, with the
# executables a and b in the program's slot, and its sources, staged in a folder of
# their own, zipped by `gnome-extensions pack` into OUT/UUID.shell-extension.zip.
if(NOT TOOL)
  message(FATAL_ERROR "gnome-extensions (Debian's package gnome-shell) is needed to pack ${UUID}")
endif()
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}" "${OUT}")
file(READ "${METADATA}" metadata)
string(REPLACE "|" "\", \"" executables "${EXECUTABLES}")
string(REPLACE "@ZANDREL_EXECUTABLE@" "${executables}" metadata "${metadata}")
file(WRITE "${STAGE}/metadata.json" "${metadata}")
set(extra)
string(REPLACE "|" ";" sources "${SOURCES}")
foreach(source ${sources})
  get_filename_component(name "${source}" NAME)
  file(COPY_FILE "${source}" "${STAGE}/${name}")
  if(NOT name STREQUAL "extension.js")
    list(APPEND extra "--extra-source=${name}")
  endif()
endforeach()
execute_process(COMMAND "${TOOL}" pack --force ${extra} "--out-dir=${OUT}" .
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gnome-extensions pack ${UUID}: ${status}")
endif()
