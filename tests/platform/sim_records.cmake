# Record execution of the simulated card, driven through the motion device.
cnc_test(NAME sim_records_test
  BUNDLE card_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_records_test.cpp
  MODULES motion_card_segment planner_geometry motion_motion_device motion_axis_regs machine_machine_state
    platform_sim_card platform_sim_records platform_motion_port_sim
  FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog)
