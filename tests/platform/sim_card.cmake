cnc_test(NAME sim_card_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_card_test.cpp
  MODULES platform_sim_card platform_motion_port_sim
  FAKES virtual_clock)

# The board's motion port is not a module (the host build must not link it);
# compiling it here keeps it building.
add_library(motion_port_target_check OBJECT ${CMAKE_SOURCE_DIR}/platform/target/motion_port_target.cpp)
target_include_directories(motion_port_target_check PRIVATE ${CMAKE_SOURCE_DIR})
