# The Windows build of lineio, included by CMakeLists.txt when WIN32.
#
# lineio.dll (no "lib" prefix): the 43 __stdcall functions exported undecorated
# at the ordinals of lineio.def; the stdcall fixup lets the .def name OPENCOM
# for the object's OPENCOM@4. libgcc and libstdc++ are linked in, so the DLL
# imports from the system's own DLLs only.
target_sources(lineio PRIVATE ${LINEIO_DIR}/lineio.def)
set_target_properties(lineio PROPERTIES
  PREFIX ""
  IMPORT_PREFIX ""
  OUTPUT_NAME lineio
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  LINK_DEPENDS ${LINEIO_DIR}/lineio.def)
target_link_options(lineio PRIVATE
  -Wl,--enable-stdcall-fixup -Wl,--no-undefined -static-libgcc -static-libstdc++ -static)

# The import library for callers that link against lineio.h: their calls name
# the decorated symbols (OPENCOM@4), which an import library made from the
# undecorated .def lacks. This one maps each decorated symbol to the DLL's
# undecorated name; the argument bytes come from the declarations in lineio.h.
file(READ ${LINEIO_DIR}/include/lineio.h lineio_header)
string(REGEX MATCHALL "LINEIO_CALL [A-Z0-9]+\\([^)]*\\)" lineio_declarations "${lineio_header}")
set(lineio_import_def "LIBRARY lineio.dll\nEXPORTS\n")
set(lineio_ordinal 0)
foreach(declaration IN LISTS lineio_declarations)
  math(EXPR lineio_ordinal "${lineio_ordinal} + 1")
  string(REGEX REPLACE "LINEIO_CALL ([A-Z0-9]+)\\(.*" "\\1" name "${declaration}")
  string(REGEX REPLACE ".*\\(([^)]*)\\)" "\\1" parameters "${declaration}")
  set(bytes 0)
  if(NOT parameters STREQUAL "void")
    string(REPLACE "," ";" parameters "${parameters}")
    foreach(parameter IN LISTS parameters)
      if(parameter MATCHES "^ *double")
        math(EXPR bytes "${bytes} + 8")
      else()
        math(EXPR bytes "${bytes} + 4")
      endif()
    endforeach()
  endif()
  string(APPEND lineio_import_def "  ${name}@${bytes} @${lineio_ordinal}\n")
endforeach()
if(NOT lineio_ordinal EQUAL 43)
  message(FATAL_ERROR "lineio.h declares ${lineio_ordinal} functions, not 43")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lineio-import.def "${lineio_import_def}")
find_program(LINEIO_DLLTOOL NAMES ${CMAKE_C_COMPILER_TARGET}-dlltool i686-w64-mingw32-dlltool dlltool REQUIRED)
add_custom_command(TARGET lineio POST_BUILD
  COMMAND ${LINEIO_DLLTOOL} --input-def ${CMAKE_CURRENT_BINARY_DIR}/lineio-import.def
          --dllname lineio.dll --kill-at --output-lib $<TARGET_LINKER_FILE:lineio>
  VERBATIM)

# The library's tests through the real lineio.dll, run under Wine by CTest
# (cmake/WineTests.cmake). The program sits next to the DLL and loads it by
# name, as a caller would.
if(OPGRID_BUILD_TESTS)
  opgrid_gtest(lineio_dll_tests
    SOURCES ${LINEIO_DIR}/tests/windows/export_table_test.cpp
            ${LINEIO_DIR}/tests/windows/port_test.cpp
    LABELS lineio PORTS)
  target_include_directories(lineio_dll_tests PRIVATE ${LINEIO_DIR}/include ${LINEIO_DIR}/src
                                                      ${LINEIO_DIR}/tests/windows)
  set_target_properties(lineio_dll_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(lineio_dll_tests lineio)

  # The behavioural suite that also runs against the fake layer and, on
  # Linux, against pseudo-terminals: here linked against lineio.dll through
  # its import library, with the far ends of COM1 and COM2 opened by path.
  opgrid_gtest(lineio_wine_conformance_tests
    SOURCES ${LINEIO_DIR}/tests/conformance_test.cpp ${LINEIO_DIR}/tests/windows/backend_wine.cpp
    LIBS lineio
    LABELS lineio PORTS)
  target_include_directories(lineio_wine_conformance_tests PRIVATE ${LINEIO_DIR}/tests)
  set_target_properties(lineio_wine_conformance_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  # The export table as the linker wrote it: the names of lineio.h, in its
  # order, at the ordinals 1 to 43.
  string(REGEX MATCHALL "LINEIO_CALL [A-Z0-9]+\\(" lineio_exported "${lineio_header}")
  list(TRANSFORM lineio_exported REPLACE "LINEIO_CALL ([A-Z0-9]+)\\(" "\\1")
  list(JOIN lineio_exported "," lineio_exported)
  add_test(NAME lineio_dll_export_table
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OPGRID_OBJDUMP} -DDLL=$<TARGET_FILE:lineio>
            "-DEXPECTED=${lineio_exported}" -P ${PROJECT_SOURCE_DIR}/cmake/check_win32_exports.cmake)
  set_tests_properties(lineio_dll_export_table PROPERTIES LABELS lineio)
endif()
