cnc_test(NAME access_levels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/access_levels_test.cpp
  MODULES scrmgmt_access_levels machine_machine_state
  FAKES fake_popup fake_popup_input fake_screen_services fake_softkeys fake_eeprom fake_eeprom_image
        fake_factory_passwords fake_param_table)

# A service code that is not six digits stops the configuration.
add_test(NAME service_code_setting_not_six_digits
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/test-tmp/service-code-config
          -G ${CMAKE_GENERATOR} -DCNC_TESTS=OFF -DCNC_BENCH=OFF -DCNC_SERVICE_CODE=12345)
set_tests_properties(service_code_setting_not_six_digits PROPERTIES
  PASS_REGULAR_EXPRESSION "CNC_SERVICE_CODE must be six digits" LABELS unit TIMEOUT 120)
