# SPDX-License-Identifier: MIT
# Warnings for the project's own targets; third-party code is built without them.
function(opgrid_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()
