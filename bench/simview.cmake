# Per-segment cost of the toolpath view (typical and worst).
add_executable(simview_bench ${CMAKE_CURRENT_LIST_DIR}/simview.cpp)
cnc_link_objects(simview_bench FAKES fake_param_table)
cnc_link_modules(simview_bench ui_simview planner_geometry machine_machine_state kit_core kit_draw kit_text kit_memdev
                 kit_bmp)
if(CNC_TESTS)
  add_test(NAME simview_bench_small COMMAND simview_bench --small)
  set_tests_properties(simview_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
