# SPDX-License-Identifier: MIT
# The Windows tests of a cross build run through CTest under 32-bit Wine.
# Included by Testing.cmake in cross builds for Windows, before any target.
#
# - Every test program runs through scripts/wine-run (the crosscompiling
#   emulator, also for test discovery), inside scripts/port-guard, in the
#   build's private prefix <build>/wineprefix (scripts/lib/wine-common.sh).
# - Fixtures (scripts/wine-fixture), one CTest test per step:
#     wine        the prefix with its port map checked, the session ended at the end
#     wine        also a private Xvfb display for every Wine program (windows
#                 are drawn there), when Xvfb is installed
#     wine_ports  COM1, COM2, COM3 and COM12 on linked pseudo-terminal pairs
#                 (socat), with far ends the tests open by path; every test
#                 that needs them also takes the resource lock wine_ports, so
#                 one runs at a time
# - opgrid_wine_suite(<name> ...): one suite of a test program, run in a
#   folder of its own with the lineio.dll it needs beside the program; the
#   suites that open windows take the resource lock wine_display, so that
#   one at a time draws and changes the system's DPI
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

# opgrid_wine_suite(<test name> TARGET <program> FILTER <gtest filter>
#                   [DLL <target placed beside it as lineio.dll>] [PORTS] [DPI <dpi>])
# Each run copies the program (and the DLL) afresh into
# <build folder>/suites/<test name>/; DPI runs it with the system set to that
# DPI and OPGRID_TEST_DPI naming it, and sets the system back to 96.
function(opgrid_wine_suite name)
  cmake_parse_arguments(ARG "PORTS" "TARGET;FILTER;DLL;DPI;BESIDE" "" ${ARGN})
  set(dll -)
  if(ARG_DLL)
    add_dependencies(${ARG_TARGET} ${ARG_DLL})
    set(dll $<TARGET_FILE:${ARG_DLL}>)
  endif()
  set(beside "")
  if(ARG_BESIDE)
    add_dependencies(${ARG_TARGET} ${ARG_BESIDE})
    set(beside "--beside=$<TARGET_FILE:${ARG_BESIDE}>")
  endif()
  set(dpi 96)
  if(ARG_DPI)
    set(dpi ${ARG_DPI})
  endif()
  add_test(NAME ${name}
    COMMAND ${opgrid_wine_fixture} suite ${CMAKE_CURRENT_BINARY_DIR}/suites/${name} ${dpi}
            $<TARGET_FILE:${ARG_TARGET}> ${dll} ${beside} --gtest_color=no "--gtest_filter=${ARG_FILTER}")
  set(fixtures wine)
  set(locks wine_display)
  if(ARG_PORTS)
    list(APPEND fixtures wine_ports)
    list(APPEND locks wine_ports)
  endif()
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}" RESOURCE_LOCK "${locks}"
    TIMEOUT 300 LABELS window)
endfunction()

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
  foreach(target IN ITEMS lineio lineio_dll_tests win32_lineio_double opgrid_win32_tests ports_tests)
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
    # Started with the real library beside it as a user would, and closed.
    if(TARGET lineio)
      add_test(NAME opgrid_exe_starts_and_closes
        COMMAND ${opgrid_wine_fixture} start-and-close $<TARGET_FILE:opgrid> $<TARGET_FILE:lineio>)
      set_tests_properties(opgrid_exe_starts_and_closes PROPERTIES FIXTURES_REQUIRED wine
        RESOURCE_LOCK wine_display TIMEOUT 120 LABELS window)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL opgrid_wine_check_imports)
