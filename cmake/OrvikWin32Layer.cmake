# The plain C++ Win32 layer alone (no Qt), its GoogleTest suite and the test fixtures,
# cross-built with MinGW and run under Wine: the `win32-wine` presets.
enable_language(C)
enable_language(RC)
enable_testing()
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTORCC OFF)
include(GoogleTest)

# Static runtime everywhere: a Wine prefix has no MinGW runtime DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_subdirectory(${PROJECT_SOURCE_DIR}/platform/win32 ${CMAKE_BINARY_DIR}/platform/win32)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/fixtures ${CMAKE_BINARY_DIR}/tests/fixtures)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/platform/win32 ${CMAKE_BINARY_DIR}/tests/platform/win32)

# The Windows host program, from the same sources and resources as on Windows, so the
# suite can run it with and without a module beside it.
set(_orvik_host_rc ${CMAKE_BINARY_DIR}/host/OrvikHub.rc)
configure_file(${PROJECT_SOURCE_DIR}/runner/windows/OrvikHub.rc.in ${_orvik_host_rc} @ONLY)
add_executable(OrvikHub WIN32
  ${PROJECT_SOURCE_DIR}/runner/windows/main_windows.cpp
  ${PROJECT_SOURCE_DIR}/runner/windows/host_windows.cpp
  ${_orvik_host_rc})
target_include_directories(OrvikHub PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/runner/windows
  ${PROJECT_SOURCE_DIR}/assets)
target_compile_definitions(OrvikHub PRIVATE UNICODE _UNICODE)
target_link_libraries(OrvikHub PRIVATE ole32 shell32 advapi32 dwmapi comctl32)
target_link_options(OrvikHub PRIVATE -municode)
set_target_properties(OrvikHub PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host)
orvik_warnings(OrvikHub)
