# Tool-centre-point transforms per structure and walk steps per second.
# The planner record and the parameter table come from the test fakes; the
# queue is a counter inside the program.
add_executable(rtcp_bench ${CMAKE_CURRENT_LIST_DIR}/rtcp_bench.cpp)
cnc_link_objects(rtcp_bench FAKES fake_plan_para fake_param_table)
cnc_link_modules(rtcp_bench planner_rtcp_state planner_rtcp_transform planner_rtcp_arms machine_machine_state)
if(CNC_TESTS)
  add_test(NAME rtcp_bench_small COMMAND rtcp_bench --small)
  set_tests_properties(rtcp_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
