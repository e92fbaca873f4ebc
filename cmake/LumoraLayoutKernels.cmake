# LUMORA_LAYOUT_KERNELS: the repulsion kernels of the layout that this machine runs (scalar,
# avx2, avx512-rows, avx512), found by running cmake/LayoutKernelProbe.cpp. The tests register
# the layout's suites once for each of them; a kernel the processor lacks is not registered,
# so that no run reports a test it could not run.
if(CMAKE_CROSSCOMPILING)
  set(LUMORA_LAYOUT_KERNELS scalar)
else()
  try_run(probe_ran probe_built ${CMAKE_BINARY_DIR}/layout-kernel-probe
    ${CMAKE_CURRENT_LIST_DIR}/LayoutKernelProbe.cpp
    RUN_OUTPUT_VARIABLE probe_output)
  if(probe_built AND probe_ran EQUAL 0)
    set(LUMORA_LAYOUT_KERNELS ${probe_output})
  else()
    set(LUMORA_LAYOUT_KERNELS scalar)
  endif()
endif()
message(STATUS "Layout kernels this machine runs: ${LUMORA_LAYOUT_KERNELS}")
