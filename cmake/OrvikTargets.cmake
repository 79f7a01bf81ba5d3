# Shared helpers for the hub's targets.

function(orvik_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- $<$<BOOL:${ORVIK_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers
      $<$<BOOL:${ORVIK_WERROR}>:-Werror>)
  endif()
  # A fuzz build (clang) instruments the hub's own code for coverage too, or libFuzzer
  # would only see the harness; only the fuzz targets are built and linked there. Without
  # the "function" check: clang 14 cannot emit it together with coverage in coroutines.
  if(ORVIK_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize=function -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  # Undefined behaviour stops the program like a memory error does (no report that scrolls
  # past in a passing test).
  if(ORVIK_SANITIZE AND NOT MSVC)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  endif()
endfunction()

# A static library that is part of the application module (data/app.so).
# orvik_module_library(NAME SOURCES ... [LIBS ...])
# Code that ends up in the module exports nothing but the module's entry: a symbol table of
# thousands of names would be loaded, hashed and relocated at every start. Each function
# in its own section lets the module's link drop what nothing calls.
function(orvik_module_code name)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT MSVC)
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()

function(orvik_module_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ORVIK_DEV)
    target_compile_definitions(${name} PUBLIC ORVIK_DEV=1)
  endif()
  orvik_warnings(${name})
  orvik_module_code(${name})
  set_property(GLOBAL APPEND PROPERTY ORVIK_MODULE_LIBS ${name})
endfunction()

# A GoogleTest executable run by CTest; links the shared test main.
# The shared main runs Qt offscreen unless QT_QPA_PLATFORM is set; a test that needs other
# environment sets it in its fixture.
# orvik_gtest(NAME SOURCES ... [LIBS ...])
function(orvik_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvik_test_support ${ARG_LIBS})
  if(ORVIK_DEV)
    target_compile_definitions(${name} PRIVATE ORVIK_DEV=1)
  endif()
  orvik_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120)
endfunction()

# A module library made of every .cpp/.h in the calling folder. Files ending in _win.cpp
# build only on Windows, files ending in _unix.cpp or _linux.cpp only elsewhere.
# orvik_module_library_glob(NAME [LIBS ...])
function(orvik_module_library_glob name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(WIN32)
    list(FILTER _sources EXCLUDE REGEX "_(unix|linux)\\.cpp$")
  else()
    list(FILTER _sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(NOT _sources)
    return()
  endif()
  orvik_module_library(${name} SOURCES ${_sources} LIBS ${ARG_LIBS})
endfunction()

# A test that drives the real hub over the accessibility bus against the simulator
# (tests/e2e/hub/run_hub_a11y.sh): dev builds on Linux only.
# orvik_hub_bus_test(NAME SCENARIO LANG SCRIPT.py [NAME=VALUE...])
function(orvik_hub_bus_test name scenario lang script)
  if(NOT ORVIK_DEV OR WIN32 OR NOT TARGET vendor-sim)
    return()
  endif()
  get_filename_component(_script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/hub/run_hub_a11y.sh ${scenario} ${lang} ${_script} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 90
    ENVIRONMENT "ORVIK_HUB_BIN=$<TARGET_FILE:OrvikHub>;ORVIK_VENDOR_SIM_BIN=$<TARGET_FILE:vendor-sim>;ORVIK_SCREEN_GRAB_BIN=$<TARGET_FILE_DIR:OrvikHub>/screen_grab")
endfunction()
