cnc_test(NAME kitport_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kitport_test.cpp
  MODULES ui_kitport ${CNC_KIT_MODULES}
  FAKES virtual_clock fake_input_start fake_encoder_count
  LABELS threaded)

cnc_test(NAME screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_test.cpp
  MODULES ui_screenshot platform_lcd platform_files platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_usb_disk
  LIBS kittest)

cnc_test(NAME simview_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simview_test.cpp
  MODULES ui_simview planner_geometry machine_machine_state platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_param_table
  LIBS kittest
  LABELS threaded)

# The view behind the whole pipeline: the virtual rig with the real view (and
# the kit's memory devices) in place of the simview fake.
include(${CMAKE_SOURCE_DIR}/tests/support/virtual_rig.cmake)
set(CNC_SIMVIEW_RIG_FAKES ${CNC_VIRTUAL_RIG_FAKES})
list(REMOVE_ITEM CNC_SIMVIEW_RIG_FAKES fake_simview)
cnc_test(NAME simview_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simview_run_test.cpp
  OBJECTS ${CNC_VIRTUAL_RIG_OBJECTS}
  MODULES ${CNC_VIRTUAL_RIG_MODULES} ui_simview ${CNC_KIT_MODULES}
  FAKES ${CNC_SIMVIEW_RIG_FAKES}
  LABELS threaded)

# The pop-ups run on the kit with the fixed test fonts in place of the kit's
# fonts (fake_kit_fonts), so layouts and goldens are the same on every host.
set(CNC_POPUP_KIT_MODULES ${CNC_KIT_MODULES})
list(REMOVE_ITEM CNC_POPUP_KIT_MODULES kit_fonts)

cnc_test(NAME popup_poll_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_poll_test.cpp
  MODULES ui_popup platform_lcd platform_paths platform_shell ${CNC_POPUP_KIT_MODULES} kit_test_fonts
  FAKES fake_popup_kinds fake_core_popups fake_kit_fonts fake_app_main fake_fb_port)

cnc_test(NAME popup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/popup_choice_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/popup_input_test.cpp
  MODULES ui_popup ui_popup_choice ui_popup_input ui_popup_editor ui_keypad
          platform_lcd platform_paths platform_shell ${CNC_POPUP_KIT_MODULES} kit_test_fonts
  FAKES fake_core_popups fake_kit_fonts fake_app_main fake_file_manager fake_fb_port
  LIBS kittest
  LABELS threaded)

# Screens, status bar, softkey bar and actions on the kit with recording
# fakes of the screens; the language texts, the parameter table and files
# and the network status are real.
cnc_test(NAME screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
  MODULES ui_app_main ui_desktop ui_softkeys ui_softkey_actions scrprod_main_softkeys scrmgmt_file_softkeys scrmgmt_param_softkeys scrmgmt_port_softkeys scrmgmt_system_softkeys ui_main_loop machine_machine_status scrprod_main_pass scrmgmt_file_pass scrmgmt_system_pass ui_kitport scrmgmt_share_mount
          machine_param_table machine_param_exchange machine_plan_para machine_machine_state machine_msg_ring
          planner_rtcp_state interp_lang_texts periph_net_status platform_host_devices platform_files platform_fmt
          platform_paths platform_shell platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_softkey_cells fake_screen_passes fake_fb_port fake_screen_services fake_key_commands fake_main_screen fake_file_manager fake_popup
        fake_offsets fake_param_push fake_motion_device fake_encoder_count fake_jog fake_usb_disk
        fake_app_exit fake_input_start virtual_clock fake_io_outputs fake_control_loop fake_status_poll fake_alarm
        fake_run_log fake_macro_vars fake_block_state fake_parser fake_scanner fake_program_editor fake_listing
        fake_serial
  LIBS kittest)

cnc_test(NAME key_maps_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_maps_test.cpp
  MODULES ui_key_maps
  FAKES fake_screen_places)

# The key thread's periods against the simulated card and sandbox FIFOs.
cnc_test(NAME key_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_input_test.cpp
  MODULES ui_key_input ui_key_maps ui_event_device periph_code_reader platform_paths platform_shell platform_threads
          ${CNC_PANEL_TEST_MODULES}
  FAKES ${CNC_PANEL_TEST_FAKES} fake_popup fake_app_main fake_kit_keys fake_key_map_words fake_screen_places)

cnc_test(NAME mouse_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mouse_input_test.cpp
  MODULES ui_mouse_input platform_host_devices platform_files platform_paths platform_shell
  FAKES fake_kit_keys)

# The key thread's keys through the kit's queue to the desktop procedure.
cnc_test(NAME key_queue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_queue_test.cpp
  MODULES ui_key_input ui_mouse_input ui_key_maps ui_event_device periph_code_reader platform_threads ui_kitport
          platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES} ${CNC_PANEL_TEST_MODULES}
  FAKES ${CNC_PANEL_TEST_FAKES} fake_popup fake_app_main fake_key_map_words fake_screen_places fake_fb_port
  LIBS kittest)

# The viewer types into the real key thread (label `viewer`; skipped without
# Xvfb or xdotool).
if(TARGET fbview)
  add_executable(key_probe ${CMAKE_CURRENT_LIST_DIR}/key_probe.cpp)
  cnc_link_objects(key_probe FAKES fake_eeprom fake_param_table fake_plan_para fake_jog fake_alarm fake_app_exit
                   fake_control_loop fake_popup fake_app_main fake_key_map_words fake_screen_places)
  cnc_link_modules(key_probe ui_kitport ui_key_input ui_mouse_input ui_key_maps ui_event_device periph_code_reader
                   platform_threads platform_clock platform_lcd platform_fb_port_host platform_host_devices
                   platform_files platform_paths platform_shell ${CNC_FBVIEW_KIT_MODULES} control_panel_scan
                   control_panel_keys control_status_poll control_io_outputs motion_motion_device motion_axis_regs
                   machine_machine_state platform_sim_card platform_motion_port_sim platform_sim_io
                   platform_sim_spindle platform_sim_panel)
  add_test(NAME key_viewer_xvfb_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/key_viewer_xvfb.sh $<TARGET_FILE:fbview> $<TARGET_FILE:key_probe>)
  set_tests_properties(key_viewer_xvfb_test PROPERTIES LABELS viewer SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endif()
# The key handler against recording fakes of every neighbour; the run words,
# the message ring and the language texts are the real ones.
cnc_test(NAME key_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_commands_test.cpp
  MODULES scrprod_main_state ui_key_commands ui_machine_keys scrprod_main_page_keys scrmgmt_file_keys machine_machine_state machine_msg_ring interp_lang_texts
          platform_fmt platform_paths platform_shell platform_files
  FAKES fake_screen_keys fake_app_main fake_popup fake_softkeys fake_softkey_actions fake_main_screen fake_file_manager
        fake_screen_services fake_program_editor fake_keypad fake_key_map_words fake_kit_keys fake_kitport
        fake_screenshot fake_station_program fake_mdi_slots fake_work_list fake_jog fake_jog_moves
        fake_manual_move fake_run_log fake_axis_regs fake_motion_device fake_io_outputs fake_stream_thread
        fake_usb_disk fake_breakpoints fake_param_push fake_param_exchange fake_param_table fake_plan_para
        fake_code_reader fake_control_loop fake_alarm fake_eeprom)

# The run keys on the simulated machine: the motion run harness's real
# threads and time with the real run bookkeeping; the screens are fakes.
set(CNC_KEY_RUN_FAKES ${CNC_MOTION_RUN_FAKES})
list(REMOVE_ITEM CNC_KEY_RUN_FAKES fake_run_log)
cnc_test(NAME key_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_run_test.cpp
  OBJECTS testobj_run_harness testobj_harness_realtime tool_nand_table
  MODULES platform_files scrprod_main_state ${CNC_MOTION_RUN_MODULES} ui_key_commands ui_machine_keys scrprod_main_page_keys scrmgmt_file_keys machine_run_log scrmgmt_file_manager scrmgmt_file_listing
  FAKES fake_screen_keys ${CNC_KEY_RUN_FAKES} fake_homing fake_softkeys fake_softkey_actions fake_program_editor fake_keypad fake_key_map_words
        fake_kit_keys fake_kitport fake_screenshot fake_station_program fake_mdi_slots fake_code_reader
        fake_param_exchange fake_trail_screen fake_message_screen fake_system_screen fake_param_port_requests
  LABELS threaded)

# Keys through the window kit (GUI_StoreKeyMsg, GUI_Exec, a desktop procedure
# that hands them to the key handler) and the real screenshot.
cnc_test(NAME key_commands_kit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_commands_kit_test.cpp
  MODULES scrprod_main_state ui_key_commands ui_machine_keys scrprod_main_page_keys scrmgmt_file_keys ui_screenshot machine_machine_state machine_msg_ring interp_lang_texts
          platform_lcd platform_files platform_fmt platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_screen_keys fake_fb_port fake_app_main fake_popup fake_softkeys fake_softkey_actions fake_main_screen fake_file_manager
        fake_screen_services fake_program_editor fake_keypad fake_key_map_words fake_kitport fake_station_program
        fake_mdi_slots fake_work_list fake_jog fake_jog_moves fake_manual_move fake_run_log fake_axis_regs
        fake_motion_device fake_io_outputs fake_stream_thread fake_usb_disk fake_breakpoints fake_param_push
        fake_param_exchange fake_param_table fake_plan_para fake_code_reader fake_control_loop fake_alarm fake_eeprom
  LIBS kittest)


# Raw panel keys through the key thread's periods to the key handler.
cnc_test(NAME key_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_panel_test.cpp
  MODULES scrprod_main_state ui_key_input ui_key_maps ui_event_device periph_code_reader ui_key_commands ui_machine_keys scrprod_main_page_keys scrmgmt_file_keys
          machine_msg_ring interp_lang_texts platform_fmt platform_paths platform_shell platform_threads platform_files
          ${CNC_PANEL_TEST_MODULES}
  FAKES fake_screen_keys ${CNC_PANEL_TEST_FAKES} fake_popup fake_app_main fake_kit_keys fake_key_map_words fake_softkeys
        fake_softkey_actions fake_main_screen fake_file_manager fake_screen_services fake_program_editor fake_keypad
        fake_kitport fake_screenshot fake_station_program fake_mdi_slots fake_work_list fake_jog_moves
        fake_manual_move fake_run_log fake_stream_thread fake_usb_disk fake_breakpoints fake_param_push fake_param_exchange)

# Raw panel keys through the key thread, the kit, the desktop, the real
# dispatcher, the softkey bar and its actions to the main loop's pass.
cnc_test(NAME key_road_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_road_test.cpp
  MODULES scrprod_main_state ui_key_input ui_mouse_input ui_key_maps ui_event_device periph_code_reader platform_threads ui_kitport ui_desktop
          ui_key_commands ui_machine_keys scrprod_main_page_keys scrmgmt_file_keys ui_app_main ui_softkeys ui_softkey_actions scrprod_main_softkeys scrmgmt_file_softkeys scrmgmt_param_softkeys scrmgmt_port_softkeys scrmgmt_system_softkeys ui_main_loop machine_machine_status scrprod_main_pass scrmgmt_file_pass scrmgmt_system_pass
          scrmgmt_share_mount machine_msg_ring interp_lang_texts platform_lcd platform_files platform_fmt
          platform_paths platform_shell ${CNC_KIT_MODULES} ${CNC_PANEL_TEST_MODULES}
  FAKES fake_softkey_cells fake_screen_passes fake_screen_keys ${CNC_PANEL_TEST_FAKES} fake_fb_port fake_popup fake_screen_services fake_main_screen fake_file_manager
        fake_key_map_words fake_screenshot fake_program_editor fake_keypad fake_station_program
        fake_mdi_slots fake_work_list fake_jog_moves fake_manual_move fake_run_log fake_stream_thread fake_usb_disk
        fake_breakpoints fake_param_push fake_param_exchange fake_net_status fake_macro_vars fake_block_state
        fake_parser fake_scanner fake_listing fake_serial
  LIBS kittest)

# The main loop's pass on the kit, neighbours faked.
cnc_test(NAME main_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_loop_test.cpp
  MODULES ui_app_main ui_desktop ui_softkeys ui_softkey_actions ui_main_loop machine_machine_status scrprod_main_pass scrmgmt_file_pass scrmgmt_system_pass ui_kitport scrmgmt_share_mount
          machine_param_table machine_param_exchange machine_plan_para machine_machine_state machine_msg_ring
          planner_rtcp_state interp_lang_texts periph_net_status platform_host_devices platform_files platform_fmt
          platform_paths platform_shell platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_screen_passes fake_fb_port fake_screen_services fake_key_commands fake_main_screen fake_file_manager fake_popup
        fake_offsets fake_param_push fake_motion_device fake_encoder_count fake_jog fake_usb_disk
        fake_app_exit fake_input_start virtual_clock fake_io_outputs fake_control_loop fake_status_poll fake_alarm
        fake_run_log fake_macro_vars fake_block_state fake_parser fake_scanner fake_program_editor fake_listing
        fake_serial fake_eeprom
  LIBS kittest)

# Start-up steps in a sandbox: the real shell, files, parameter table, segment queue,
# message ring and thread start (real time refused); the card, the kit, the
# screens and the machine threads' bodies are recording fakes.
cnc_test(NAME app_start_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_start_test.cpp
  MODULES scrprod_main_state app_start control_panel_keys machine_factory_passwords machine_param_table planner_seg_queue
          machine_machine_state machine_machine_status machine_msg_ring interp_lang_texts platform_threads platform_files platform_fmt
          platform_paths platform_shell platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_fb_port virtual_clock fake_kitport fake_app_main fake_desktop fake_main_loop fake_softkeys fake_popup
        fake_keypad fake_screenshot fake_simview fake_main_screen fake_mdi_slots fake_work_list fake_screen_windows
        fake_screen_services fake_network_settings fake_panel_scan fake_control_loop fake_eeprom fake_eeprom_image
        fake_stream_thread fake_run_thread fake_manual_move fake_serial fake_input_start fake_key_map_words
        fake_status_poll fake_io_outputs fake_motion_device fake_encoder_count fake_param_push fake_param_exchange
        fake_axis_regs fake_jog fake_jog_moves fake_usb_disk fake_offsets fake_run_log fake_breakpoints fake_lang_file
        fake_prog_index fake_parser fake_scanner fake_plan_para fake_alarm fake_code_reader fake_macro_vars
        fake_seg_plan
  LABELS threaded)

# The whole controller in one process: start-up, the main loop's passes and
# keyboard keys through the real key thread, on the simulated card in
# lockstep virtual time. Only the clock, the framebuffer and the fonts stand
# in (the fixed test fonts, so the golden is the same on every host).
set(CNC_APP_START_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_APP_START_MODULES platform_clock platform_fb_port_host kit_fonts)
cnc_test(NAME app_start_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_start_keys_test.cpp
  OBJECTS tool_nand_install tool_nand_table
  MODULES ${CNC_APP_START_MODULES} kit_test_fonts
  FAKES lockstep_clock fake_fb_port fake_kit_fonts
  LIBS kittest
  LABELS threaded)

# Every screen and page from the softkeys on the whole controller with the
# kit's own fonts and the shipped English texts: text fit and pictures.
set(CNC_SCREEN_TOUR_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_SCREEN_TOUR_MODULES platform_clock platform_fb_port_host)
cnc_test(NAME screen_tour_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_tour_test.cpp
  OBJECTS tool_nand_install tool_nand_table
  MODULES ${CNC_SCREEN_TOUR_MODULES}
  FAKES lockstep_clock fake_fb_port
  LIBS kittest
  LABELS threaded)
# Under ThreadSanitizer the tour is the longest of the threaded tests (over
# two minutes on two cores): it starts first instead of running alone at the
# end of that phase, which nothing follows.
if(CNC_SANITIZE STREQUAL "thread")
  set_tests_properties(screen_tour_test PROPERTIES COST 1000)
endif()
