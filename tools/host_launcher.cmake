# The controller of the host build (see tools/host_launcher.cpp).
add_executable(parse ${CMAKE_SOURCE_DIR}/tools/host_launcher.cpp ${CMAKE_SOURCE_DIR}/tools/toolpath_plot.cpp
               ${CMAKE_SOURCE_DIR}/tools/run_report.cpp)
cnc_link_objects(parse OBJECTS tool_nand_table)
cnc_link_modules(parse ${CNC_ALL_MODULES})
