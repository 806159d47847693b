# Card records, the simulated card's record execution, segment history,
# segment generation and the streaming thread.
set(CNC_STREAM_CARD_MODULES motion_motion_device motion_axis_regs machine_machine_state
    platform_sim_card platform_sim_records platform_motion_port_sim)
set(CNC_STREAM_CARD_FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog)

cnc_test(NAME card_segment_test
  BUNDLE card_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_segment_test.cpp
  MODULES motion_card_segment planner_geometry ${CNC_STREAM_CARD_MODULES}
  FAKES ${CNC_STREAM_CARD_FAKES})

cnc_test(NAME seg_history_test
  BUNDLE core_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/seg_history_test.cpp
  MODULES motion_seg_history motion_seg_batch planner_geometry machine_machine_state)

set(CNC_STREAM_GEN_MODULES motion_seg_generate motion_seg_batch motion_seg_history motion_card_segment
    planner_seg_queue planner_speed_profile planner_geometry interp_error_report ${CNC_STREAM_CARD_MODULES})

cnc_test(NAME seg_generate_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/seg_generate_test.cpp
  MODULES ${CNC_STREAM_GEN_MODULES}
  FAKES ${CNC_STREAM_CARD_FAKES} fake_alarm fake_run_thread)

set(CNC_STREAM_THREAD_MODULES motion_stream_thread machine_msg_ring interp_lang_texts platform_threads platform_fmt ${CNC_STREAM_GEN_MODULES})
set(CNC_STREAM_THREAD_FAKES ${CNC_STREAM_CARD_FAKES} fake_alarm fake_run_thread fake_breakpoints
    fake_positioning fake_control_loop fake_io_outputs fake_app_main fake_run_log)

cnc_test(NAME stream_thread_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_thread_test.cpp
  MODULES ${CNC_STREAM_THREAD_MODULES}
  FAKES ${CNC_STREAM_THREAD_FAKES})

# The look-ahead plans the chains; the interpreter side of a run is faked.
cnc_test(NAME stream_conservation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_conservation_test.cpp
  MODULES planner_lookahead planner_run_from_line planner_special_segments ${CNC_STREAM_THREAD_MODULES}
  FAKES ${CNC_STREAM_THREAD_FAKES} fake_scanner fake_block_state fake_macro_vars fake_popup fake_parser)

# Real threads and the simulated card in real time.
cnc_test(NAME stream_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_threaded_test.cpp
  MODULES planner_lookahead planner_run_from_line planner_special_segments ${CNC_STREAM_THREAD_MODULES}
    platform_clock
  FAKES fake_eeprom fake_param_table fake_plan_para fake_jog fake_alarm fake_run_thread fake_breakpoints
    fake_positioning fake_control_loop fake_io_outputs fake_app_main fake_scanner fake_block_state
    fake_macro_vars fake_popup fake_parser fake_run_log
  LABELS threaded)
