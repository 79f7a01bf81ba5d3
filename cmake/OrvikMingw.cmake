# Small Windows programs cross-built with MinGW-w64 inside the native build: the registry
# helper and the stand-in installers the Linux hub runs under Wine. Static runtime (a Wine
# prefix has no MinGW DLLs). Without the compiler (ORVIK_MINGW_CXX, a cache entry) nothing
# is built.
include_guard(GLOBAL)
find_program(ORVIK_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix)

# orvik_mingw_program(TARGET OUTPUT file SOURCES ... [LIBS advapi32 ...] [DEPENDS ...])
# Sources are relative to the calling folder.
function(orvik_mingw_program target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT ORVIK_MINGW_CXX)
    return()
  endif()
  set(sources "")
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${s})
  endforeach()
  set(libs "")
  foreach(l IN LISTS ARG_LIBS)
    list(APPEND libs -l${l})
  endforeach()
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  # Ninja cannot scan these for headers: every header of the folder counts.
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(werror "")
  if(ORVIK_WERROR)
    set(werror -Werror)
  endif()
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ORVIK_MINGW_CXX} -std=c++20 -O2 -Wall -Wextra -Wno-missing-field-initializers ${werror}
            -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -I${PROJECT_SOURCE_DIR}
            -static -static-libgcc -static-libstdc++ -municode
            -o ${ARG_OUTPUT} ${sources} ${libs}
    DEPENDS ${sources} ${headers} ${ARG_DEPENDS}
    COMMENT "Cross-building ${target} with MinGW"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
