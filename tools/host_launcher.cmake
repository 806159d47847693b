# The controller of the host build (see tools/host_launcher.cpp).
add_executable(parse ${CMAKE_SOURCE_DIR}/tools/host_launcher.cpp ${CMAKE_SOURCE_DIR}/tools/toolpath_plot.cpp
               ${CMAKE_SOURCE_DIR}/tools/run_report.cpp
               ${CMAKE_SOURCE_DIR}/tools/nand_table.cpp)
cnc_link_modules(parse ${CNC_ALL_MODULES})
