# zandrel_compile_resources(OUT rcfile symbol): compiles a resource script into a
# C++ source that defines `const winsys::res::Module <symbol>`. The resource
# compiler is the zrc target, or ZANDREL_ZRC (a host build's zrc, when the tree
# is cross-built) with ZANDREL_ZRC_DEPENDS the target that makes it.
set(ZANDREL_RESOURCE_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../src)
function(zandrel_compile_resources out rcfile symbol)
  if(NOT ZANDREL_ZRC)
    set(ZANDREL_ZRC zrc)
    set(ZANDREL_ZRC_DEPENDS zrc)
  endif()
  get_filename_component(rcdir ${rcfile} DIRECTORY)
  get_filename_component(rcname ${rcfile} NAME_WE)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${rcname}_res.cpp)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${rcname}_res.d)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${ZANDREL_ZRC} --symbol ${symbol} -I ${ZANDREL_RESOURCE_INCLUDE} -o ${generated} --depfile ${depfile} ${rcfile}
    DEPENDS ${ZANDREL_ZRC_DEPENDS} ${rcfile}
    DEPFILE ${depfile}
    WORKING_DIRECTORY ${rcdir}
    COMMENT "Compiling resources ${rcfile}")
  set(${out} ${generated} PARENT_SCOPE)
endfunction()
