# Outputs, spindle and I/O mapping; panel LEDs; coupling and busy test; the
# status poll; the parameter push; the control loop's single ticks.
set(CNC_IO_TEST_MODULES control_io_outputs motion_motion_device motion_axis_regs machine_machine_state
    platform_sim_card platform_motion_port_sim platform_sim_io platform_sim_spindle)
set(CNC_IO_TEST_FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog)

cnc_test(NAME io_outputs_test
  BUNDLE card_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/io_outputs_test.cpp
  MODULES ${CNC_IO_TEST_MODULES}
  FAKES ${CNC_IO_TEST_FAKES})

cnc_test(NAME io_outputs_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/io_outputs_threaded_test.cpp
  MODULES ${CNC_IO_TEST_MODULES}
  FAKES ${CNC_IO_TEST_FAKES}
  LABELS threaded)

cnc_test(NAME jog_coupling_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jog_coupling_test.cpp
  MODULES control_jog control_panel_keys motion_motion_device motion_axis_regs machine_machine_state
          platform_sim_card platform_motion_port_sim
  FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para)

cnc_test(NAME status_poll_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_poll_test.cpp
  MODULES control_status_poll control_panel_keys ${CNC_IO_TEST_MODULES}
  FAKES ${CNC_IO_TEST_FAKES} fake_alarm fake_app_exit fake_control_loop)

# The poll's idle reset against a stop raised on another thread, with the
# real alarm module (also run under ThreadSanitizer).
cnc_test(NAME status_poll_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_poll_threaded_test.cpp
  MODULES control_status_poll control_panel_keys machine_alarm machine_msg_ring interp_lang_texts platform_fmt
          platform_paths platform_files platform_shell platform_sim_records ${CNC_IO_TEST_MODULES}
  FAKES ${CNC_IO_TEST_FAKES} fake_app_exit fake_control_loop fake_app_main
  LABELS threaded)

cnc_test(NAME param_push_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_push_test.cpp
  MODULES motion_param_push control_jog motion_motion_device motion_axis_regs machine_machine_state
          platform_sim_card platform_motion_port_sim
  FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_alarm
  LABELS threaded)

cnc_test(NAME control_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_loop_test.cpp
  MODULES platform_files control_control_loop machine_machine_status control_status_poll control_panel_keys machine_msg_ring planner_seg_queue interp_lang_texts
          interp_listing platform_fmt platform_paths ${CNC_IO_TEST_MODULES}
  FAKES ${CNC_IO_TEST_FAKES} fake_alarm fake_app_exit fake_breakpoints fake_main_screen fake_work_list fake_simview
        fake_run_thread fake_usb_disk fake_app_main fake_macro_vars fake_parser fake_run_log)

# The work list's next program (control loop) against the GUI reading the
# program path.
cnc_test(NAME work_list_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/work_list_threaded_test.cpp
  MODULES platform_files control_control_loop machine_machine_status control_status_poll control_panel_keys machine_msg_ring planner_seg_queue interp_lang_texts
          interp_listing platform_fmt platform_paths ${CNC_IO_TEST_MODULES}
  FAKES ${CNC_IO_TEST_FAKES} fake_alarm fake_app_exit fake_breakpoints fake_main_screen fake_work_list fake_simview
        fake_run_thread fake_usb_disk fake_app_main fake_macro_vars fake_parser fake_run_log
  LABELS threaded)
