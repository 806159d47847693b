# The I/O port screen on the kit with the real parameter table and setting
# file; outputs, card push, pop-ups and the control tick are recording fakes.
cnc_test(NAME port_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/port_screen_test.cpp
  MODULES scrmgmt_port_screen scrmgmt_port_softkeys scrmgmt_port_actions scrmgmt_access_levels machine_param_table machine_plan_para
          planner_rtcp_state
          machine_machine_state interp_lang_texts platform_files platform_fmt platform_paths platform_shell
          platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_popup fake_popup_input fake_popup_choice fake_app_main fake_encoder_count fake_param_push
        fake_offsets fake_card_periods fake_jog fake_motion_device fake_softkeys fake_eeprom fake_eeprom_image fake_factory_passwords
        fake_system_screen
  LIBS kittest)

# Screen 3 by keys through the key handler and the main loop on the
# simulated card (real time): every module but the host framebuffer port.
set(CNC_PORT_KEYS_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_PORT_KEYS_MODULES platform_fb_port_host)
cnc_test(NAME port_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/port_keys_test.cpp
  MODULES ${CNC_PORT_KEYS_MODULES}
  FAKES fake_fb_port
  LIBS kittest)
