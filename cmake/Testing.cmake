# SPDX-License-Identifier: MIT
# GoogleTest and Google Benchmark come from Debian's packages. For a cross build
# (MinGW) GoogleTest is compiled from the sources that libgtest-dev ships in
# /usr/src/googletest, so the Windows test programs need nothing else installed.
if(OPGRID_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING OR WIN32)
    set(OPGRID_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources for cross builds")
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${OPGRID_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
    # GoogleTest 1.12 defines the GTest:: aliases itself; older sources do not.
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gmock ALIAS gmock)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WineTests.cmake)
  endif()
endif()

if(OPGRID_BUILD_BENCHMARKS AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  find_package(benchmark REQUIRED)
else()
  set(OPGRID_BUILD_BENCHMARKS OFF)
endif()

# Test programs of the cross build whose suites run each in a folder of its
# own (opgrid_wine_suite in WineTests.cmake) instead of being discovered.
set(OPGRID_WINE_RUN_BY_SCRIPT opgrid_win32_tests)

# opgrid_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [PORTS])
# A GoogleTest program registered with CTest as one test per test case. In a
# cross build for Windows the cases run under Wine (cmake/WineTests.cmake),
# and are listed there too, when CTest starts; PORTS: they use COM1 and COM2
# on the pseudo-terminal pairs of the wine_ports fixture.
function(opgrid_gtest name)
  cmake_parse_arguments(ARG "PORTS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  opgrid_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120 LABELS "${ARG_LABELS}")
    return()
  endif()
  target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  if(WIN32 AND NOT name IN_LIST OPGRID_WINE_RUN_BY_SCRIPT)
    # One value per property: the discovered tests' properties are passed on
    # as a flat list. A test of the wine_ports fixture needs the wine fixture
    # too, which its setup and cleanup require.
    if(ARG_PORTS)
      set(needs FIXTURES_REQUIRED wine_ports RESOURCE_LOCK wine_ports)
    else()
      set(needs FIXTURES_REQUIRED wine)
    endif()
    if(ARG_LABELS)
      list(APPEND needs LABELS ${ARG_LABELS})
    endif()
    # Named after their program, since several programs share a suite. A
    # first Wine start on a busy machine takes its time.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}:"
      PROPERTIES TIMEOUT 300 ${needs})
  endif()
endfunction()
