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
