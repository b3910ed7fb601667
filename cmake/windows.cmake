# The Windows build: zandrel.exe on the Win32 desktop and the GDI painter, linked
# statically so that it needs only Windows' own DLLs, with its icon, version
# information and manifest from res/windows/zandrel.rc; and the small Win32
# programs the tests under wine run. The tools that run during the build come
# from a host build of their own (cmake/host-tools).
enable_language(C RC)
include(ExternalProject)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
add_compile_options(-Wall -Wextra)
# Windows 10's API; everything newer is looked up at run time.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        WINVER=0x0A00)
add_link_options(-static -static-libgcc -static-libstdc++)

# --- The build machine's tools ----------------------------------------------------------
set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host-tools
  BINARY_DIR ${host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${host_dir}/zrc ${host_dir}/zicons ${host_dir}/zico)
set(ZANDREL_ZRC ${host_dir}/zrc)
set(ZANDREL_ZRC_DEPENDS host_tools)
include(cmake/resources.cmake)
zandrel_compile_resources(ZANDREL_RES ${CMAKE_SOURCE_DIR}/res/zandrel.rc zandrel_resources)

# The icon: the sizes Explorer and the task bar use, drawn from icon 1000.
set(win_icon_dir ${CMAKE_BINARY_DIR}/icon)
set(win_icon_sizes 16 24 32 48 256)
set(win_icon_pngs)
foreach(size ${win_icon_sizes})
  list(APPEND win_icon_pngs ${win_icon_dir}/${size}x${size}/apps/zandrel.png)
endforeach()
add_custom_command(
  OUTPUT ${win_icon_dir}/zandrel.ico
  COMMAND ${host_dir}/zicons ${win_icon_dir} ${win_icon_sizes}
  COMMAND ${host_dir}/zico ${win_icon_dir}/zandrel.ico ${win_icon_pngs}
  DEPENDS host_tools
  COMMENT "Drawing zandrel.ico from the icon resource")

# --- The window system: the portable core, the Win32 desktop, the GDI painter ---------
file(GLOB WINSYS_SOURCES CONFIGURE_DEPENDS src/winsys/*.cpp src/winsys/controls/*.cpp)
list(REMOVE_ITEM WINSYS_SOURCES ${CMAKE_SOURCE_DIR}/src/winsys/painter.cpp)
file(GLOB WINSYS_WIN32_SOURCES CONFIGURE_DEPENDS src/winsys/win32/*.cpp)
add_library(winsys STATIC ${WINSYS_SOURCES} ${WINSYS_WIN32_SOURCES})
target_include_directories(winsys PUBLIC src)
target_link_libraries(winsys PUBLIC gdi32 msimg32 ole32 windowscodecs shell32 uuid)

add_library(zandrel_res STATIC ${ZANDREL_RES})
target_include_directories(zandrel_res PUBLIC src)
add_library(zandrel_app STATIC src/WMAINDLG.cpp src/ZANDREL.cpp)
target_link_libraries(zandrel_app PUBLIC winsys zandrel_res)

# --- zandrel.exe ---------------------------------------------------------------------------
set(win_rc ${CMAKE_SOURCE_DIR}/res/windows/zandrel.rc)
set_source_files_properties(${win_rc} PROPERTIES
  OBJECT_DEPENDS "${win_icon_dir}/zandrel.ico;${CMAKE_SOURCE_DIR}/res/windows/zandrel.exe.manifest")
add_executable(zandrel WIN32 src/main.cpp ${win_rc})
target_link_libraries(zandrel PRIVATE zandrel_app)
target_compile_definitions(zandrel PRIVATE ZANDREL_VERSION="${PROJECT_VERSION}")
# windres hands its defines to the preprocessor through a shell, which would
# take the quotes off a string: the version comes in a header.
file(CONFIGURE OUTPUT ${win_icon_dir}/zandrel_version.h CONTENT
  "#define ZANDREL_VERSION_PARTS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0\n#define ZANDREL_VERSION_TEXT \"${PROJECT_VERSION}\"\n")
target_compile_options(zandrel PRIVATE
  $<$<COMPILE_LANGUAGE:RC>:-I${win_icon_dir} -I${CMAKE_SOURCE_DIR}/res/windows>)
target_link_options(zandrel PRIVATE -mwindows -s)

# --- What the tests under wine run (tests/win32) ----------------------------------------------
add_executable(win32_target tests/win32/target/target.cpp)
target_link_options(win32_target PRIVATE -mconsole -s)
target_link_libraries(win32_target PRIVATE gdi32 shell32)
# The GDI painter's tests, with the program on the simulated desktop to lay out
# the dialogs in the system's own fonts.
file(GLOB WINSYS_SIM_SOURCES CONFIGURE_DEPENDS src/winsys/sim/*.cpp)
add_library(winsys_sim STATIC ${WINSYS_SIM_SOURCES})
target_link_libraries(winsys_sim PUBLIC winsys)
add_executable(win32_painter_test tests/win32/painter/painter_test.cpp)
target_link_libraries(win32_painter_test PRIVATE zandrel_app winsys_sim)
target_link_options(win32_painter_test PRIVATE -mconsole)

# --- The benchmark's cheapest watcher (bench/win32.sh) ------------------------------------------
add_executable(win32_loop bench/win32_loop.cpp)
target_link_libraries(win32_loop PRIVATE shell32)
target_link_options(win32_loop PRIVATE -mwindows -s)

# --- The zip and the MSI (cmake --build build-win --target package) ---------------------
include(packaging/windows/package.cmake)
