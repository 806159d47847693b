# The whole pipeline in virtual time (bench/run_bench.cpp): the virtual rig's
# modules and fakes (tests/support/virtual_rig.cmake), the lockstep clock.
include(${CMAKE_SOURCE_DIR}/tests/support/virtual_rig.cmake)
set(CNC_RUN_BENCH_SRCS ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp ${CNC_VIRTUAL_RIG_SOURCES})
foreach(f ${CNC_VIRTUAL_RIG_FAKES})
  list(APPEND CNC_RUN_BENCH_SRCS ${CMAKE_SOURCE_DIR}/tests/fakes/${f}.cpp)
endforeach()
add_executable(run_bench ${CNC_RUN_BENCH_SRCS})
target_compile_definitions(run_bench PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
cnc_link_modules(run_bench ${CNC_VIRTUAL_RIG_MODULES})
if(CNC_TESTS)
  add_test(NAME run_bench_small COMMAND run_bench --small)
  set_tests_properties(run_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
