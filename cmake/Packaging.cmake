# SPDX-License-Identifier: MIT
# Packages, made with CPack from the install components:
#   program      opgrid with its desktop entry, icons, metainfo and man page
#   library      liblineio.so.1 (lineio.dll on Windows)
#   development  the liblineio.so link, lineio.h, lineio.pc, the CMake package
# On Linux `cpack -G DEB` gives three .debs (opgrid, liblineio1, liblineio-dev);
# build them from a tree configured with -DCMAKE_INSTALL_PREFIX=/usr, as the
# linux preset's build/ is (cpack --preset package, scripts/package-linux.sh).
# On Windows `cpack -G ZIP` (cpack --preset package-win32) gives one zip with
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
set(CPACK_DEBIAN_PACKAGE_SOURCE opgrid)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OPGRID_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${OPGRID_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The packages are made by the project itself, not by a distribution: their
# version is the release's (2.0, with no Debian revision), as for a native
# package, and their one changelog is the project's (changelog.gz).
set(deb_version "${PROJECT_VERSION}")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME opgrid)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION electronics)
# opgrid loads liblineio.so.1 by name at run time, which shlibdeps cannot see;
# the window draws in Liberation Sans and shows Qt's own texts from Qt's
# German translation.
set(CPACK_COMPONENT_PROGRAM_DEPENDS library)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "programming aid for a 4-bit controller board
opgrid composes programs for a small 4-bit controller board (HT46F47 with
YKV firmware) that is otherwise programmed by hand with its two keys. Every
click on the instruction grid appends one instruction; the program is shown
as a listing, as its bytes or as plain text.

Over a serial port wired to the board's keys, opgrid keys the program in,
selects a page, resets the board and shows its four outputs.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME liblineio1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The dynamic linker cache is refreshed through dpkg's ldconfig trigger, so
# the package has no maintainer scripts and leaves nothing behind when it is
# removed. CPack would add a postinst and a postrm that call ldconfig to every
# package in which it looks for libraries (to read their dependencies or to
# write their shlibs file); it does neither for this one. Its shlibs file is
# written here from the SONAME, and its dependencies are read by
# dpkg-shlibdeps when CPack runs (CPackProjectConfig.cmake).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(deb_control ${PROJECT_BINARY_DIR}/packaging/debian/control)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers ${deb_control}/shlibs)
if(TARGET lineio)
  get_target_property(lineio_soversion lineio SOVERSION)
  file(WRITE ${deb_control}/shlibs "liblineio ${lineio_soversion} liblineio1 (>= ${deb_version})\n")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackLibraryDepends.cmake CONTENT "
if(CPACK_GENERATOR STREQUAL \"DEB\")
  file(MAKE_DIRECTORY \"${deb_control}/debian\")
  file(WRITE \"${deb_control}/debian/control\" \"\")
  execute_process(COMMAND dpkg-shlibdeps -O \"$<TARGET_FILE:lineio>\" WORKING_DIRECTORY \"${deb_control}\"
    OUTPUT_VARIABLE depends RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT depends MATCHES \"^shlibs:Depends=(.+)\")
    message(FATAL_ERROR \"dpkg-shlibdeps could not read the dependencies of $<TARGET_FILE:lineio>\")
  endif()
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}\")
endif()
")
  file(APPEND "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake" "include(\"${PROJECT_BINARY_DIR}/CPackLibraryDepends.cmake\")\n")
endif()
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "serial port library for the modem lines and a millisecond clock
lineio puts a serial port behind 43 flat C functions for two port slots:
open, configure and close a port, move bytes and texts, switch DTR, RTS and
break, read CTS, DSR, RI and DCD; and a millisecond clock whose delay sleeps,
then spins. On Linux it names ports COM1 to COM255.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblineio-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
# Programs built against lineio ask for the library's own version.
if(TARGET lineio)
  get_target_property(lineio_version lineio VERSION)
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" lineio_major_minor "${lineio_version}")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "serial port library for the modem lines - development files
lineio puts a serial port behind 43 flat C functions for two port slots and
a millisecond clock whose delay sleeps, then spins.

This package holds lineio ${lineio_version}: the header lineio.h, the link
liblineio.so, the pkg-config file and the CMake package
(find_package(lineio ${lineio_major_minor})).")

# Every Debian package carries its copyright file and its changelog in
# /usr/share/doc/<package>/; only the .debs get them.
set(DEB_SOURCE opgrid)
set(DEB_VERSION "${deb_version}")
set(DEB_MAINTAINER "${OPGRID_PACKAGE_MAINTAINER}")
# The Source field names the home page, where there is one.
set(DEB_COPYRIGHT_SOURCE "")
if(OPGRID_HOMEPAGE)
  set(DEB_COPYRIGHT_SOURCE "\nSource: ${OPGRID_HOMEPAGE}")
endif()
set(deb_docs ${PROJECT_BINARY_DIR}/packaging/debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${deb_docs}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${deb_docs}/copyright @ONLY)
add_custom_command(OUTPUT ${deb_docs}/changelog.gz
  COMMAND gzip -9n -c ${deb_docs}/changelog > ${deb_docs}/changelog.gz
  DEPENDS ${deb_docs}/changelog VERBATIM)
add_custom_target(opgrid_debian_docs ALL DEPENDS ${deb_docs}/changelog.gz)
foreach(component program library development)
  string(TOUPPER ${component} upper)
  install(CODE "
    if(\"\$ENV{OPGRID_PACKAGE_GENERATOR}\" STREQUAL \"DEB\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}\"
        TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES \"${deb_docs}/copyright\" \"${deb_docs}/changelog.gz\")
    endif()" COMPONENT ${component})
endforeach()

include(CPack)
