set(CNC_PARAM_MODULES machine_param_table machine_param_exchange machine_plan_para machine_machine_state machine_msg_ring
    planner_rtcp_state interp_lang_texts platform_files platform_paths platform_shell platform_fmt)
set(CNC_PARAM_FAKES fake_motion_device fake_offsets fake_param_push fake_usb_disk fake_popup
    fake_main_screen fake_app_main)

cnc_test(NAME param_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_table_test.cpp
  OBJECTS tool_nand_table
  MODULES ${CNC_PARAM_MODULES}
  FAKES ${CNC_PARAM_FAKES})

cnc_test(NAME plan_para_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plan_para_test.cpp
  MODULES ${CNC_PARAM_MODULES}
  FAKES ${CNC_PARAM_FAKES})

cnc_test(NAME plan_para_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plan_para_threaded_test.cpp
  MODULES ${CNC_PARAM_MODULES}
  FAKES ${CNC_PARAM_FAKES}
  LABELS threaded)
