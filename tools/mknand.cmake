# Host tool: parameter defaults table -> binary setting/coordinate files.
add_executable(mknand ${CMAKE_SOURCE_DIR}/tools/mknand.cpp)
cnc_link_objects(mknand OBJECTS tool_nand_table)
cnc_link_modules(mknand platform_files platform_paths platform_shell)
