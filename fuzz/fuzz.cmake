# libFuzzer targets, built with -DZANDREL_FUZZ=ON (clang only) in a build tree of
# their own: everything is compiled with coverage instrumentation and with
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzzer links libFuzzer.
# bench/fuzz.sh builds and runs them.
option(ZANDREL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(NOT ZANDREL_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZANDREL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined -D_GLIBCXX_ASSERTIONS)
add_link_options(-fsanitize=address,undefined)
# A fuzzing tree builds the fuzzers; the tests have a tree of their own.
set(BUILD_TESTING OFF CACHE BOOL "Build the tests")

# The fuzzers need the program's targets, which are defined after this file is read.
function(zandrel_add_fuzzers)
  set(fuzz_libs_cmdline zandrel_app)
  set(fuzz_libs_title zandrel_app winsys_x11 winsys_sim)
  set(fuzz_libs_format_text winsys)
  set(fuzz_libs_rc "")
  set(fuzz_names cmdline format_text rc)
  if(ZANDREL_HAVE_X11)
    list(APPEND fuzz_names title)
  endif()
  foreach(name ${fuzz_names})
    add_executable(fuzz_${name} fuzz/fuzz_${name}.cpp)
    target_link_libraries(fuzz_${name} PRIVATE ${fuzz_libs_${name}})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(fuzz_${name} PRIVATE ZANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endforeach()
  # The resource compiler's stages, without its main().
  list(FILTER ZRC_SOURCES EXCLUDE REGEX "/main\\.cpp$")
  target_sources(fuzz_rc PRIVATE ${ZRC_SOURCES})
  target_include_directories(fuzz_rc PRIVATE tools/rc)
endfunction()
cmake_language(DEFER CALL zandrel_add_fuzzers)
