# SPDX-License-Identifier: MIT
# The list of lineio's exports (include/lineio_exports.h) read by CMake, so
# that the export tables and test tables of every build come from that one
# list. Include this file, then call lineio_read_exports().
#
# lineio_read_exports() sets in the caller's scope:
#   LINEIO_EXPORTS_FILE        the list's path
#   LINEIO_EXPORTS             the 43 names in the order of their ordinals
#   LINEIO_EXPORT_<name>_ORDINAL, _SLOT, _RESULT, _PARAMETERS, _ARGUMENT_BYTES
#                              (argument bytes: what a __stdcall function
#                              removes from the stack, 4 per int32_t or
#                              pointer, 8 per double)
# and stops the configure step when the list is malformed or its slot-2 twins
# do not mirror slot 1.
#
# lineio_decorated_names(<out> <name>...) sets <out> to the names with their
# argument bytes ("OPENCOM@4"), as 32-bit Windows decorates __stdcall symbols.

set(LINEIO_EXPORTS_FILE ${CMAKE_CURRENT_LIST_DIR}/include/lineio_exports.h)

function(lineio_read_exports)
  set(file ${LINEIO_EXPORTS_FILE})
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endif()
  file(STRINGS ${file} lines REGEX "^LINEIO_EXPORT\\(")
  set(names "")
  set(expected 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^LINEIO_EXPORT\\( *([0-9]+), *([A-Z][A-Z0-9]*), *([012]), *([^,]*[^ ,]) *, *\\(([^()]*)\\)\\)$")
      message(FATAL_ERROR "${file}: not an export entry: ${line}")
    endif()
    set(ordinal ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(slot ${CMAKE_MATCH_3})
    set(result "${CMAKE_MATCH_4}")
    set(parameters "${CMAKE_MATCH_5}")
    math(EXPR expected "${expected} + 1")
    if(NOT ordinal EQUAL expected)
      message(FATAL_ERROR "${file}: ${name} has ordinal ${ordinal}, expected ${expected}")
    endif()
    set(bytes 0)
    if(NOT parameters STREQUAL "void")
      string(REPLACE "," ";" parameter_list "${parameters}")
      foreach(parameter IN LISTS parameter_list)
        if(parameter MATCHES "^ *double ")
          math(EXPR bytes "${bytes} + 8")
        elseif(parameter MATCHES "^ *(int32_t|const char \\*)")
          math(EXPR bytes "${bytes} + 4")
        else()
          message(FATAL_ERROR "${file}: ${name}: unknown parameter type in '${parameter}'")
        endif()
      endforeach()
    endif()
    list(APPEND names ${name})
    set(LINEIO_EXPORT_${name}_ORDINAL ${ordinal} PARENT_SCOPE)
    set(LINEIO_EXPORT_${name}_SLOT ${slot} PARENT_SCOPE)
    set(LINEIO_EXPORT_${name}_RESULT "${result}" PARENT_SCOPE)
    set(LINEIO_EXPORT_${name}_PARAMETERS "${parameters}" PARENT_SCOPE)
    set(LINEIO_EXPORT_${name}_ARGUMENT_BYTES ${bytes} PARENT_SCOPE)
    set(slot_of_${name} ${slot})
    set(signature_of_${name} "${result}|${parameters}")
  endforeach()
  list(LENGTH names count)
  if(NOT count EQUAL 43)
    message(FATAL_ERROR "${file} lists ${count} exports, not 43")
  endif()
  # Each slot-1 function has its twin on slot 2, 24 ordinals later, with the
  # same result and parameters.
  foreach(index RANGE 0 18)
    list(GET names ${index} one)
    math(EXPR twin_index "${index} + 24")
    list(GET names ${twin_index} two)
    if(NOT two STREQUAL "${one}2" OR NOT slot_of_${one} EQUAL 1 OR NOT slot_of_${two} EQUAL 2 OR
       NOT signature_of_${one} STREQUAL signature_of_${two})
      message(FATAL_ERROR "${file}: ${two} is not the slot-2 twin of ${one}")
    endif()
  endforeach()
  set(LINEIO_EXPORTS ${names} PARENT_SCOPE)
  set(LINEIO_EXPORTS_FILE ${file} PARENT_SCOPE)
endfunction()

function(lineio_decorated_names out)
  set(decorated "")
  foreach(name IN LISTS ARGN)
    if(NOT DEFINED LINEIO_EXPORT_${name}_ARGUMENT_BYTES)
      message(FATAL_ERROR "${name} is no lineio export (call lineio_read_exports() first)")
    endif()
    list(APPEND decorated ${name}@${LINEIO_EXPORT_${name}_ARGUMENT_BYTES})
  endforeach()
  set(${out} ${decorated} PARENT_SCOPE)
endfunction()
