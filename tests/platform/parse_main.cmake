# The host controller's process entry (platform/host/parse_main.cpp) linked
# with an App_Main that reports and idles, run as a process by its test.
add_executable(parse_entry_probe ${CMAKE_SOURCE_DIR}/platform/host/parse_main.cpp)
cnc_link_objects(parse_entry_probe FAKES fake_app_entry fake_app_main)
cnc_link_modules(parse_entry_probe platform_host_start platform_instance_lock platform_host_devices
  platform_storage_devices platform_pty_ports platform_paths platform_shell platform_clock platform_files
  platform_sim_card platform_sim_records platform_sim_io platform_sim_spindle platform_sim_moves platform_sim_panel platform_sim_keep
  platform_sim_panel_channel platform_threads machine_msg_ring interp_lang_texts platform_fmt)
cnc_test(NAME parse_main_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_main_test.cpp)
add_dependencies(parse_main_test parse_entry_probe)
target_compile_definitions(parse_main_test PRIVATE CNC_PARSE_ENTRY="$<TARGET_FILE:parse_entry_probe>")

# The board's entry is compiled (never linked) so it keeps building.
add_library(parse_target_check OBJECT ${CMAKE_SOURCE_DIR}/platform/target/parse_main.cpp)
target_include_directories(parse_target_check PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
