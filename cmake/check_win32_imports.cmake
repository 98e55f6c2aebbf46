# SPDX-License-Identifier: MIT
# Checks that Windows binaries import only DLLs that every Windows system has
# (no MinGW runtime, nothing of the build): the one allow-list of the project.
#   cmake -DOBJDUMP=<objdump> -DBINARIES=<file>,<file>... [-DFORBIDDEN=<dll>,...] -P check_win32_imports.cmake
# FORBIDDEN names DLLs that are on the list but must not be imported all the
# same (opgrid.exe loads lineio.dll by name at run time; it must not link it).
cmake_minimum_required(VERSION 3.25)
set(system_dlls kernel32.dll user32.dll gdi32.dll advapi32.dll comdlg32.dll shell32.dll msvcrt.dll ntdll.dll
  # opgrid.exe's progress bar and tooltips, and the objects that screen readers get.
  comctl32.dll oleacc.dll oleaut32.dll ole32.dll
  # The port list: the device installer's names of the serial ports.
  setupapi.dll)
string(REPLACE "," ";" binaries "${BINARIES}")
string(REPLACE "," ";" forbidden "${FORBIDDEN}")
string(TOLOWER "${forbidden}" forbidden)
set(problems "")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump failed on ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  list(TRANSFORM names REPLACE "DLL Name: *" "")
  get_filename_component(shown ${binary} NAME)
  list(JOIN names ", " listed)
  message(STATUS "${shown}: ${listed}")
  foreach(dll IN LISTS names)
    string(TOLOWER "${dll}" lower)
    string(STRIP "${lower}" lower)
    if(lower IN_LIST forbidden)
      list(APPEND problems "${shown} imports ${dll}")
    elseif(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
      list(APPEND problems "${shown} imports ${dll}, which is no system DLL")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "imports:\n  ${problems}")
endif()
