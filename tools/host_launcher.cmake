# The controller of the host build (see tools/host_launcher.cpp).
# Not part of "all" until every module the start-up reaches exists.
add_executable(parse EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/host_launcher.cpp)
cnc_link_modules(parse ${CNC_ALL_MODULES})
