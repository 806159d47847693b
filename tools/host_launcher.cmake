# The controller of the host build (see tools/host_launcher.cpp).
add_executable(parse ${CMAKE_SOURCE_DIR}/tools/host_launcher.cpp)
cnc_link_objects(parse OBJECTS tool_nand_table tool_run_report tool_toolpath_plot tool_toolpath_store)
cnc_link_modules(parse ${CNC_ALL_MODULES})
