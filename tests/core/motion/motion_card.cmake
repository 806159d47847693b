# Motion device and axis register operations, run against the simulated card.
set(CNC_CARD_TEST_MODULES motion_motion_device motion_axis_regs machine_machine_state
    platform_sim_card platform_motion_port_sim)
set(CNC_CARD_TEST_FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog)

cnc_test(NAME motion_device_test
  BUNDLE card_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_device_test.cpp
  MODULES ${CNC_CARD_TEST_MODULES}
  FAKES ${CNC_CARD_TEST_FAKES})

cnc_test(NAME motion_device_signal_test
  BUNDLE card_threaded_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_device_signal_test.cpp
  MODULES ${CNC_CARD_TEST_MODULES}
  FAKES ${CNC_CARD_TEST_FAKES}
  LABELS threaded)

cnc_test(NAME axis_regs_test
  BUNDLE card_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/axis_regs_test.cpp
  MODULES ${CNC_CARD_TEST_MODULES}
  FAKES ${CNC_CARD_TEST_FAKES})

cnc_test(NAME axis_regs_threaded_test
  BUNDLE card_threaded_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/axis_regs_threaded_test.cpp
  MODULES ${CNC_CARD_TEST_MODULES}
  FAKES ${CNC_CARD_TEST_FAKES}
  LABELS threaded)
