# The Windows tests of a cross build run through CTest under 32-bit Wine.
# Included by Testing.cmake in cross builds for Windows, before any target.
#
# - Every test program runs through scripts/wine-run (the crosscompiling
#   emulator, also for test discovery), inside scripts/port-guard, in the
#   build's private prefix <build>/wineprefix (scripts/lib/wine-common.sh).
# - Fixtures (scripts/wine-fixture), one CTest test per step:
#     wine        the prefix with its port map checked, the session ended at the end
#     wine_ports  COM1 and COM2 on linked pseudo-terminal pairs (socat), with
#                 far ends the tests open by path; every test that needs them
#                 also takes the resource lock wine_ports, so one runs at a time
# - opgrid_wine_imports(<name> TARGETS <target>... [FORBIDDEN <dll>...]): the
#   check that the targets' binaries import only the system's own DLLs
#   (cmake/check_win32_imports.cmake holds the one allow-list).
find_program(OPGRID_WINE wine REQUIRED)
find_program(OPGRID_SOCAT socat REQUIRED)
find_program(OPGRID_OBJDUMP NAMES ${OPGRID_MINGW_TRIPLE}-objdump i686-w64-mingw32-objdump REQUIRED)

set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR})
set(opgrid_wine_fixture ${PROJECT_SOURCE_DIR}/scripts/wine-fixture ${CMAKE_BINARY_DIR})

add_test(NAME wine_prefix COMMAND ${opgrid_wine_fixture} prefix)
add_test(NAME wine_end COMMAND ${opgrid_wine_fixture} end)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS wine)
set_tests_properties(wine_end PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120 LABELS wine)

add_test(NAME wine_ports_up COMMAND ${opgrid_wine_fixture} ports-up)
add_test(NAME wine_ports_down COMMAND ${opgrid_wine_fixture} ports-down)
set_tests_properties(wine_ports_up PROPERTIES FIXTURES_SETUP wine_ports FIXTURES_REQUIRED wine
  RESOURCE_LOCK wine_ports TIMEOUT 60 LABELS wine)
set_tests_properties(wine_ports_down PROPERTIES FIXTURES_CLEANUP wine_ports FIXTURES_REQUIRED wine
  RESOURCE_LOCK wine_ports TIMEOUT 120 LABELS wine)

function(opgrid_wine_imports name)
  cmake_parse_arguments(ARG "" "" "TARGETS;FORBIDDEN" ${ARGN})
  set(files "")
  foreach(target IN LISTS ARG_TARGETS)
    list(APPEND files $<TARGET_FILE:${target}>)
  endforeach()
  list(JOIN files "," files)
  list(JOIN ARG_FORBIDDEN "," forbidden)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OPGRID_OBJDUMP} "-DBINARIES=${files}" "-DFORBIDDEN=${forbidden}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_win32_imports.cmake)
  set_tests_properties(${name} PROPERTIES LABELS wine)
endfunction()

# What the user copies (opgrid.exe, lineio.dll) and the test programs that
# stand in for callers, checked once every folder has made its targets.
function(opgrid_wine_check_imports)
  set(targets "")
  foreach(target IN ITEMS lineio lineio_dll_tests win32_lineio_double opgrid_win32_tests)
    if(TARGET ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  if(targets)
    opgrid_wine_imports(win32_imports TARGETS ${targets})
  endif()
  # opgrid.exe loads lineio.dll by name at run time; it must not link it.
  if(TARGET opgrid)
    opgrid_wine_imports(win32_imports_opgrid TARGETS opgrid FORBIDDEN lineio.dll)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL opgrid_wine_check_imports)
