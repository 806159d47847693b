cnc_test(NAME teach_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_program_test.cpp
  MODULES scrprod_teach_program machine_list_util machine_list_alloc platform_files platform_paths platform_shell)

cnc_test(NAME teach_gcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_gcode_test.cpp
  MODULES scrprod_teach_gcode scrprod_teach_program machine_list_util machine_list_alloc platform_files
          platform_paths platform_shell
  FAKES fake_probing fake_popup)

cnc_test(NAME station_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/station_program_test.cpp
  MODULES scrprod_station_program platform_files platform_paths platform_shell
  FAKES fake_param_table fake_popup)
