# USB disk detection on sandbox kernel tables; the path rules come with the
# breakpoints fake, the alarms a recording fake.
cnc_test(NAME usb_disk_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_disk_test.cpp
  MODULES periph_usb_disk machine_machine_state platform_files platform_paths platform_shell platform_fmt
  FAKES fake_breakpoints fake_io_outputs fake_alarm fake_file_manager fake_eeprom)
