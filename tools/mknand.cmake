# Host tool: parameter defaults table -> binary setting/coordinate files, and
# the data folder installed into a sandbox's NAND.
add_executable(mknand ${CMAKE_SOURCE_DIR}/tools/mknand.cpp)
cnc_link_objects(mknand OBJECTS tool_nand_table tool_nand_install)
cnc_link_modules(mknand platform_files platform_paths platform_shell)
