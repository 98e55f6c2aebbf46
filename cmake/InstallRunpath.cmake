# SPDX-License-Identifier: MIT
# Part of opgrid's install step: sets the installed program's run path for the
# prefix in force at install time. Expects
#   OPGRID_RUNPATH_BINDIR, OPGRID_RUNPATH_LIBDIR   the bin and lib folders as
#                        configured (relative to the prefix, or absolute)
#   OPGRID_RUNPATH_BUILD the run path the program was linked with
#   OPGRID_RUNPATH_SYSTEM_DIRS  the folders the loader searches anyway
# A library folder among those gets no run path; any other is named by its
# path from the program's folder ($ORIGIN/../lib), so the installed tree can
# be moved as a whole.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
foreach(_opgrid_dir BINDIR LIBDIR)
  set(_opgrid_path "${OPGRID_RUNPATH_${_opgrid_dir}}")
  if(NOT IS_ABSOLUTE "${_opgrid_path}")
    set(_opgrid_path "${CMAKE_INSTALL_PREFIX}/${_opgrid_path}")
  endif()
  cmake_path(NORMAL_PATH _opgrid_path)
  string(REGEX REPLACE "(.)/$" "\\1" _opgrid_path "${_opgrid_path}")
  set(_opgrid_full_${_opgrid_dir} "${_opgrid_path}")
endforeach()
set(_opgrid_program "$ENV{DESTDIR}${_opgrid_full_BINDIR}/opgrid")

if(_opgrid_full_LIBDIR IN_LIST OPGRID_RUNPATH_SYSTEM_DIRS)
  file(RPATH_REMOVE FILE "${_opgrid_program}")
  message(STATUS "Run path: none (${_opgrid_full_LIBDIR} is searched by the loader)")
else()
  file(RELATIVE_PATH _opgrid_up "${_opgrid_full_BINDIR}" "${_opgrid_full_LIBDIR}")
  if(_opgrid_up STREQUAL "")
    set(_opgrid_runpath "$ORIGIN")
  else()
    set(_opgrid_runpath "$ORIGIN/${_opgrid_up}")
  endif()
  file(RPATH_CHANGE FILE "${_opgrid_program}" OLD_RPATH "${OPGRID_RUNPATH_BUILD}" NEW_RPATH "${_opgrid_runpath}")
  message(STATUS "Run path: ${_opgrid_runpath}")
endif()
unset(_opgrid_program)
unset(_opgrid_runpath)
unset(_opgrid_up)
unset(_opgrid_path)
unset(_opgrid_dir)
unset(_opgrid_full_BINDIR)
unset(_opgrid_full_LIBDIR)
cmake_policy(POP)
