# Distance moves and the panel of the simulated card, driven through the axis
# register operations.
cnc_test(NAME sim_moves_test
  BUNDLE card_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_moves_test.cpp
  MODULES motion_motion_device motion_axis_regs machine_machine_state platform_sim_card platform_sim_moves
    platform_sim_panel platform_motion_port_sim
  FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog)
