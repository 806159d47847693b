# Screens 5 and 6 by keys through the key handler, the main loop and the real
# pop-ups: every module of the controller but the host framebuffer port.
set(CNC_INFO_KEYS_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_INFO_KEYS_MODULES platform_fb_port_host)
cnc_test(NAME info_keys_test
  BUNDLE screen_key_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/info_keys_test.cpp
  MODULES ${CNC_INFO_KEYS_MODULES}
  FAKES fake_fb_port
  LIBS kittest)
