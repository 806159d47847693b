# EEPROM image: its users against an in-memory part (the fake keeps every
# transfer and can cut the supply), and the device access with the real
# power-fail signal of the simulated card.
set(CNC_EEPROM_BREAK_MODULES interp_breakpoints interp_block_state interp_offsets interp_motion_prep interp_cutcomp
    interp_modal_groups interp_lang_texts planner_geometry machine_msg_ring machine_param_table machine_machine_state
    platform_threads platform_files platform_paths platform_shell platform_fmt)
set(CNC_EEPROM_BREAK_FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_block_pipeline
    fake_alarm fake_usb_disk fake_app_main fake_run_log fake_factory_passwords virtual_clock)

cnc_test(NAME eeprom_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eeprom_image_test.cpp
  MODULES machine_eeprom_image ${CNC_EEPROM_BREAK_MODULES}
  FAKES fake_eeprom fake_axis_regs fake_motion_device fake_control_loop fake_status_poll ${CNC_EEPROM_BREAK_FAKES})

cnc_test(NAME eeprom_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eeprom_device_test.cpp
  MODULES machine_eeprom machine_eeprom_image motion_motion_device motion_axis_regs platform_sim_card platform_motion_port_sim
          platform_storage_devices ${CNC_EEPROM_BREAK_MODULES}
  FAKES fake_control_loop fake_status_poll fake_jog ${CNC_EEPROM_BREAK_FAKES}
  LABELS threaded)

# A factory password that is not six digits stops the configuration.
foreach(bad "12345" "52901a" "1234567")
  string(MAKE_C_IDENTIFIER "${bad}" tag)
  add_test(NAME factory_password_setting_${tag}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/test-tmp/password-config-${tag}
            -G ${CMAKE_GENERATOR} -DCNC_TESTS=OFF -DCNC_BENCH=OFF -DCNC_FACTORY_PASSWORD_2=${bad})
  set_tests_properties(factory_password_setting_${tag} PROPERTIES
    PASS_REGULAR_EXPRESSION "CNC_FACTORY_PASSWORD_2 must be six digits" LABELS unit TIMEOUT 120)
endforeach()
