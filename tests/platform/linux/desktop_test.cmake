# The fake desktop and the runner of tests on it; included by every test room that needs them.
include_guard(GLOBAL)
add_executable(fake_desktop ${CMAKE_CURRENT_LIST_DIR}/fake_desktop.cpp)
target_link_libraries(fake_desktop PRIVATE Qt6::Core Qt6::DBus)
orvik_warnings(fake_desktop)
set(ORVIK_WITH_DESKTOP ${CMAKE_CURRENT_LIST_DIR}/with_desktop.sh CACHE INTERNAL "The private desktop runner")

# orvik_desktop_test(NAME SOURCES ... LIBS ...): a test program run on the private desktop.
function(orvik_desktop_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvik_test_support Qt6::DBus ${ARG_LIBS})
  if(ORVIK_DEV)
    target_compile_definitions(${name} PRIVATE ORVIK_DEV=1)
  endif()
  orvik_warnings(${name})
  add_dependencies(${name} fake_desktop)
  add_test(NAME ${name}
    COMMAND bash ${ORVIK_WITH_DESKTOP} $<TARGET_FILE:fake_desktop>
            $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()

