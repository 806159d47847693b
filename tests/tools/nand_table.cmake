cnc_test(NAME nand_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nand_table_test.cpp
  OBJECTS tool_nand_table tool_nand_install
  MODULES platform_files platform_paths platform_shell)
