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

# The library's tests through the real lineio.dll, run under Wine by
# scripts/windows-tests.sh (cross builds register no CTest tests). The program
# sits next to the DLL and loads it by name, as a caller would.
if(OPGRID_BUILD_TESTS)
  opgrid_gtest(lineio_dll_tests
    SOURCES ${LINEIO_DIR}/tests/windows/export_table_test.cpp
            ${LINEIO_DIR}/tests/windows/port_test.cpp
    LABELS lineio)
  target_include_directories(lineio_dll_tests PRIVATE ${LINEIO_DIR}/include ${LINEIO_DIR}/src
                                                      ${LINEIO_DIR}/tests/windows)
  set_target_properties(lineio_dll_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(lineio_dll_tests lineio)
endif()
