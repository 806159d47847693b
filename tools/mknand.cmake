# Host tool: parameter defaults table -> binary setting/coordinate files.
add_executable(mknand ${CMAKE_SOURCE_DIR}/tools/mknand.cpp ${CMAKE_SOURCE_DIR}/tools/nand_table.cpp)
cnc_link_modules(mknand platform_files platform_paths platform_shell)
