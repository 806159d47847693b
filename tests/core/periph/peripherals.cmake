# Serial ports, label printer, code reader, network status and list utility.
cnc_test(NAME serial_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_test.cpp
  MODULES periph_serial periph_printer platform_pty_ports platform_paths platform_threads
  FAKES virtual_clock fake_param_table)

cnc_test(NAME serial_thread_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_thread_test.cpp
  MODULES periph_serial platform_pty_ports platform_paths platform_threads platform_clock
  FAKES fake_param_table
  LABELS threaded)

cnc_test(NAME code_reader_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/code_reader_test.cpp
  MODULES periph_code_reader platform_host_devices platform_paths platform_shell
  FAKES virtual_clock fake_popup)

cnc_test(NAME net_status_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_status_test.cpp
  MODULES platform_files periph_net_status platform_host_devices platform_paths platform_shell platform_fmt
  FAKES fake_param_table)
