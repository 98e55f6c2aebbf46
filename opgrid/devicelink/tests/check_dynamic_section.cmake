# cmake -DPROGRAM=<opgrid> -DREADELF=<readelf> -P check_dynamic_section.cmake
# opgrid loads lineio by name at run time: it must not link against it (no
# NEEDED entry), and it must find it through a RUNPATH (which LD_LIBRARY_PATH
# overrides, unlike an RPATH) that names the build tree's lineio folder and
# has no empty entry (the loader reads one as the current directory).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(dynamic MATCHES "\\(NEEDED\\)[^\n]*lineio")
  message(FATAL_ERROR "opgrid links against lineio:\n${dynamic}")
endif()
if(dynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "opgrid has an RPATH instead of a RUNPATH:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[([^]\n]*)\\]")
  message(FATAL_ERROR "opgrid has no RUNPATH:\n${dynamic}")
endif()
set(runpath "${CMAKE_MATCH_1}")
string(REPLACE ":" ";" entries "${runpath}")
if(runpath MATCHES "(^|:)(:|$)")
  message(FATAL_ERROR "opgrid's RUNPATH [${runpath}] has an empty entry, which searches the current directory")
endif()
if(NOT "$ORIGIN/../lineio" IN_LIST entries)
  message(FATAL_ERROR "opgrid's RUNPATH [${runpath}] does not name $ORIGIN/../lineio")
endif()
message(STATUS "opgrid: RUNPATH [${runpath}], no NEEDED entry for lineio")
