# The parameter screen on the kit with the real parameter table, commit and
# import (setting files in the sandbox); pop-ups, card push and program index
# are recording fakes.
cnc_test(NAME param_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_screen_test.cpp
  MODULES scrmgmt_param_screen scrmgmt_param_softkeys scrmgmt_param_edit scrmgmt_list_select scrmgmt_access_levels machine_param_table machine_param_exchange
          machine_plan_para machine_machine_state machine_msg_ring planner_rtcp_state interp_lang_texts
          platform_files platform_fmt platform_paths platform_shell platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_popup fake_popup_input fake_popup_choice fake_app_main fake_softkeys fake_encoder_count
        fake_param_push fake_offsets fake_motion_device fake_usb_disk fake_main_screen fake_prog_index fake_eeprom
        fake_eeprom_image fake_factory_passwords fake_system_screen
  LIBS kittest)

# Screen 2 by keys through the key handler, the main loop and the real
# pop-ups: every module of the controller but the host framebuffer port.
set(CNC_PARAM_KEYS_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_PARAM_KEYS_MODULES platform_fb_port_host)
cnc_test(NAME param_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_keys_test.cpp
  MODULES ${CNC_PARAM_KEYS_MODULES}
  FAKES fake_fb_port
  LIBS kittest)
