# SPDX-License-Identifier: MIT
# cmake -DBUILD=<build> -DSCRATCH=<folder> -DCHECK=<check-debs.sh> -DSHIM=<shim> [-DLINTIAN=<lintian>]
#       -P make_and_check_debs.cmake
# Builds the .debs from BUILD with CPack into SCRATCH and checks them; with
# LINTIAN, lintian checks them too: any error or warning fails, the rest is
# shown.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND cpack -G DEB --config ${BUILD}/CPackConfig.cmake -B ${SCRATCH}/packages
  WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
execute_process(COMMAND ${CHECK} ${SCRATCH}/packages ${SHIM} ${SCRATCH} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the packages are not right")
endif()
if(LINTIAN)
  file(GLOB debs ${SCRATCH}/packages/*.deb)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-level ">=pedantic" ${debs}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "lintian reports the errors or warnings above")
  endif()
  message(STATUS "lintian: no error and no warning")
endif()
