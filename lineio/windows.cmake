# SPDX-License-Identifier: MIT
# The Windows build of lineio, included by CMakeLists.txt when WIN32.
#
# lineio.dll (no "lib" prefix): the 43 __stdcall functions exported undecorated
# at the ordinals of the export list; the stdcall fixup lets the .def name
# OPENCOM for the object's OPENCOM@4. libgcc and libstdc++ are linked in, so
# the DLL imports from the system's own DLLs only.
#
# Both .def files are made from include/lineio_exports.h (read by
# lineio_read_exports() in CMakeLists.txt): lineio.def for the DLL's export
# table, lineio-import.def for the import library of callers that link
# against lineio.h. Their calls name the decorated symbols (OPENCOM@4), which
# an import library made from the undecorated .def lacks; this one maps each
# decorated symbol to the DLL's undecorated name.
set(lineio_def "; Made by the build from lineio_exports.h: undecorated names at fixed ordinals.\nLIBRARY lineio.dll\nEXPORTS\n")
set(lineio_import_def "LIBRARY lineio.dll\nEXPORTS\n")
foreach(name IN LISTS LINEIO_EXPORTS)
  string(APPEND lineio_def "  ${name} @${LINEIO_EXPORT_${name}_ORDINAL}\n")
  string(APPEND lineio_import_def
    "  ${name}@${LINEIO_EXPORT_${name}_ARGUMENT_BYTES} @${LINEIO_EXPORT_${name}_ORDINAL}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lineio.def CONTENT "${lineio_def}" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lineio-import.def CONTENT "${lineio_import_def}" @ONLY)

target_sources(lineio PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/lineio.def)
set_target_properties(lineio PROPERTIES
  PREFIX ""
  IMPORT_PREFIX ""
  OUTPUT_NAME lineio
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lineio.def)
target_link_options(lineio PRIVATE
  -Wl,--enable-stdcall-fixup -Wl,--no-undefined -static-libgcc -static-libstdc++ -static)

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
  target_include_directories(lineio_dll_tests PRIVATE ${LINEIO_DIR}/include ${LINEIO_DIR}/src ${LINEIO_DIR}/naming
                                                      ${LINEIO_DIR}/tests/windows)
  set_target_properties(lineio_dll_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(lineio_dll_tests lineio)

  # The behavioural suite that also runs against the fake layer and, on
  # Linux, against pseudo-terminals: here linked against lineio.dll through
  # its import library, with the far ends of its ports opened by path.
  opgrid_gtest(lineio_wine_conformance_tests
    SOURCES ${LINEIO_DIR}/tests/conformance_test.cpp ${LINEIO_DIR}/tests/windows/backend_wine.cpp
    LIBS lineio
    LABELS lineio PORTS)
  target_include_directories(lineio_wine_conformance_tests PRIVATE ${LINEIO_DIR}/tests)
  set_target_properties(lineio_wine_conformance_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  # The export table as the linker wrote it: the names of the export list, in
  # its order, at the ordinals 1 to 43, undecorated.
  list(JOIN LINEIO_EXPORTS "," lineio_exported)
  add_test(NAME lineio_dll_export_table
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OPGRID_OBJDUMP} -DDLL=$<TARGET_FILE:lineio>
            "-DEXPECTED=${lineio_exported}" -P ${PROJECT_SOURCE_DIR}/cmake/check_win32_exports.cmake)
  set_tests_properties(lineio_dll_export_table PROPERTIES LABELS lineio)
endif()
