# The whole pipeline in virtual time (bench/run_bench.cpp): the virtual rig's
# modules and fakes (tests/support/virtual_rig.cmake), the lockstep clock.
include(${CMAKE_SOURCE_DIR}/tests/support/virtual_rig.cmake)
add_executable(run_bench ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp)
cnc_link_objects(run_bench OBJECTS ${CNC_VIRTUAL_RIG_OBJECTS} FAKES ${CNC_VIRTUAL_RIG_FAKES})
target_compile_definitions(run_bench PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
cnc_link_modules(run_bench ${CNC_VIRTUAL_RIG_MODULES})
if(CNC_TESTS)
  add_test(NAME run_bench_small COMMAND run_bench --small)
  set_tests_properties(run_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
