# USB disk detection on sandbox kernel tables; the path rules come with the
# breakpoints fake, the screens and alarms are recording fakes.
cnc_test(NAME usb_disk_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_disk_test.cpp
  MODULES periph_usb_disk machine_machine_state platform_files platform_paths platform_shell platform_fmt
  FAKES fake_breakpoints fake_io_outputs fake_alarm fake_app_main fake_popup fake_file_manager)
