# The batch runner of the host build (see tools/parse_batch.cpp).
add_executable(parse_batch ${CMAKE_SOURCE_DIR}/tools/parse_batch.cpp)
cnc_link_objects(parse_batch OBJECTS tool_nand_table tool_nand_install tool_run_report tool_toolpath_plot tool_toolpath_store)
cnc_link_modules(parse_batch ${CNC_ALL_MODULES})
cnc_static_link(parse_batch)
