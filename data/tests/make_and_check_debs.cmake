# SPDX-License-Identifier: MIT
# cmake -DBUILD=<build> -DSCRATCH=<folder> -DCHECK=<check-debs.sh> -DSHIM=<shim> -P make_and_check_debs.cmake
# Builds the .debs from BUILD with CPack into SCRATCH and checks them.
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
