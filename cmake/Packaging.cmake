# SPDX-License-Identifier: MIT
# Packages, made with CPack from the install components:
#   program      opgrid with its desktop entry, icons, metainfo and man page
#   library      liblineio.so.1 (lineio.dll on Windows)
#   development  the liblineio.so link, lineio.h, lineio.pc, the CMake package
# On Linux `cpack -G DEB` gives three .debs (opgrid, liblineio1, liblineio-dev);
# build them from a tree configured with -DCMAKE_INSTALL_PREFIX=/usr, as
# scripts/package-linux.sh does. On Windows `cpack -G ZIP` gives one zip with
# opgrid.exe, lineio.dll, LIESMICH.txt and LICENSE.txt.

set(OPGRID_PACKAGE_MAINTAINER "the opgrid developers <opgrid@example.org>" CACHE STRING
  "Maintainer of the Debian packages, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME opgrid)
set(CPACK_PACKAGE_VENDOR "the opgrid developers")
set(CPACK_PACKAGE_CONTACT "${OPGRID_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${OPGRID_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")
# Per generator, seen by the install steps below through the environment.
file(WRITE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake"
  "set(ENV{OPGRID_PACKAGE_GENERATOR} \"\${CPACK_GENERATOR}\")\n")

if(WIN32)
  # ---- Windows: one zip with everything a user copies into a folder ----------
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL program library)
  set(CPACK_PACKAGE_FILE_NAME "opgrid-${PROJECT_VERSION}-win32")
  set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/LIESMICH.txt.in
    ${PROJECT_BINARY_DIR}/packaging/LIESMICH.txt @ONLY NEWLINE_STYLE CRLF)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE opgrid_license)
  string(REPLACE "\n" "\r\n" opgrid_license "${opgrid_license}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt "${opgrid_license}")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/LIESMICH.txt ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
    DESTINATION . COMPONENT program)
  include(CPack)
  return()
endif()

# ---- Debian ---------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE opgrid)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OPGRID_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${OPGRID_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME opgrid)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION electronics)
# opgrid loads liblineio.so.1 by name at run time, which shlibdeps cannot see;
# the window draws in Liberation Sans.
set(CPACK_COMPONENT_PROGRAM_DEPENDS library)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "programming aid for a 4-bit controller board
opgrid composes programs for a small 4-bit controller board (HT46F47 with
YKV firmware) that is otherwise programmed by hand with its two keys. Every
click on the instruction grid appends one instruction; the program is shown
as a listing, as its bytes or as plain text.

Over a serial port wired to the board's keys, opgrid keys the program in,
selects a page, resets the board and shows its four outputs.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME liblineio1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The dynamic linker cache is refreshed through dpkg's ldconfig trigger.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "serial port library for the modem lines and a millisecond clock
lineio puts a serial port behind 43 flat C functions for two port slots:
open, configure and close a port, move bytes and texts, switch DTR, RTS and
break, read CTS, DSR, RI and DCD; and a millisecond clock with a busy-waiting
delay. On Linux it names ports COM1 to COM9.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblineio-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "serial port library for the modem lines - development files
lineio puts a serial port behind 43 flat C functions for two port slots and
a millisecond clock with a busy-waiting delay.

This package holds the header lineio.h, the link liblineio.so, the
pkg-config file and the CMake package (find_package(lineio)).")

# Every Debian package carries its copyright file and its changelog in
# /usr/share/doc/<package>/; only the .debs get them.
set(DEB_SOURCE opgrid)
set(DEB_VERSION "${deb_version}")
set(DEB_MAINTAINER "${OPGRID_PACKAGE_MAINTAINER}")
set(deb_docs ${PROJECT_BINARY_DIR}/packaging/debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${deb_docs}/changelog.Debian @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${deb_docs}/copyright @ONLY)
add_custom_command(OUTPUT ${deb_docs}/changelog.Debian.gz
  COMMAND gzip -9n -c ${deb_docs}/changelog.Debian > ${deb_docs}/changelog.Debian.gz
  DEPENDS ${deb_docs}/changelog.Debian VERBATIM)
add_custom_target(opgrid_debian_docs ALL DEPENDS ${deb_docs}/changelog.Debian.gz)
foreach(component program library development)
  string(TOUPPER ${component} upper)
  install(CODE "
    if(\"\$ENV{OPGRID_PACKAGE_GENERATOR}\" STREQUAL \"DEB\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}\"
        TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES \"${deb_docs}/copyright\" \"${deb_docs}/changelog.Debian.gz\")
    endif()" COMPONENT ${component})
endforeach()

include(CPack)
