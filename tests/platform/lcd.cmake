cnc_test(NAME lcd_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lcd_test.cpp
  MODULES platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_fb_port)

cnc_test(NAME lcd_host_test
  BUNDLE platform_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lcd_host_test.cpp
  MODULES platform_lcd platform_fb_port_host platform_host_devices platform_paths platform_shell ${CNC_KIT_MODULES})

# The board's framebuffer seam is compiled (never linked) so it keeps building.
add_library(fb_port_target_check OBJECT ${CMAKE_SOURCE_DIR}/platform/target/fb_port_target.cpp)
target_include_directories(fb_port_target_check PRIVATE ${CMAKE_SOURCE_DIR})
