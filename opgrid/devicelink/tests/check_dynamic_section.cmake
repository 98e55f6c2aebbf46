# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=<opgrid> -DREADELF=<readelf> [-DINSTALLED_RUNPATH=<run path>|NONE]
#       -P check_dynamic_section.cmake
# opgrid loads lineio by name at run time: it must not link against it (no
# NEEDED entry), and it finds it through a RUNPATH (which LD_LIBRARY_PATH
# overrides, unlike an RPATH) without an empty entry (the loader reads one as
# the current directory).
# Without INSTALLED_RUNPATH, PROGRAM is the build tree's program: its run path
# is the build tree's lineio folder, $ORIGIN/../lineio, alone (possibly
# written with trailing "/." steps, the same folder), and no installed folder.
# With it, PROGRAM is an installed program whose run path is exactly that, or
# which has none (NONE).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(dynamic MATCHES "\\(NEEDED\\)[^\n]*lineio")
  message(FATAL_ERROR "${PROGRAM} links against lineio:\n${dynamic}")
endif()
if(dynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "${PROGRAM} has an RPATH instead of a RUNPATH:\n${dynamic}")
endif()
set(runpath NONE)
if(dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[([^]\n]*)\\]")
  set(runpath "${CMAKE_MATCH_1}")
endif()

if(DEFINED INSTALLED_RUNPATH)
  if(NOT runpath STREQUAL INSTALLED_RUNPATH)
    message(FATAL_ERROR "${PROGRAM}: RUNPATH [${runpath}], expected [${INSTALLED_RUNPATH}]")
  endif()
  message(STATUS "${PROGRAM}: RUNPATH [${runpath}], no NEEDED entry for lineio")
  return()
endif()

if(runpath STREQUAL "NONE")
  message(FATAL_ERROR "${PROGRAM} has no RUNPATH:\n${dynamic}")
endif()
if(runpath MATCHES "(^|:)(:|$)")
  message(FATAL_ERROR "${PROGRAM}'s RUNPATH [${runpath}] has an empty entry, which searches the current directory")
endif()
string(REGEX REPLACE "(/\\.)+$" "" folder "${runpath}")
if(NOT folder STREQUAL "$ORIGIN/../lineio")
  message(FATAL_ERROR "${PROGRAM}'s RUNPATH [${runpath}] is not the build tree's $ORIGIN/../lineio alone")
endif()
message(STATUS "${PROGRAM}: RUNPATH [${runpath}], no NEEDED entry for lineio")
