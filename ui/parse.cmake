# The controller of the host build (platform/host/parse_main.cpp): every
# module; tests and tools link their own entries.
add_executable(parse ${CMAKE_SOURCE_DIR}/platform/host/parse_main.cpp)
cnc_link_modules(parse ${CNC_ALL_MODULES})
cnc_static_link(parse)
