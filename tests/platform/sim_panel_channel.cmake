# The simulated card's panel channel: records against the matrix scan, the
# status poll and the driver requests in virtual time; the FIFO in real time.
set(CNC_PANEL_CHANNEL_MODULES platform_sim_panel_channel control_panel_scan control_panel_keys control_status_poll
    control_io_outputs motion_motion_device motion_axis_regs machine_machine_state platform_sim_card
    platform_motion_port_sim platform_sim_io platform_sim_spindle platform_sim_panel platform_paths)

cnc_test(NAME sim_panel_channel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_panel_channel_test.cpp
  MODULES ${CNC_PANEL_CHANNEL_MODULES}
  FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog fake_alarm fake_app_exit fake_control_loop)

cnc_test(NAME sim_panel_channel_fifo_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_panel_channel_fifo_test.cpp
  MODULES platform_sim_panel_channel platform_sim_card platform_motion_port_sim platform_sim_io platform_sim_panel
          platform_paths platform_shell platform_clock
  LABELS threaded)
