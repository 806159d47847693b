# The production screen by keys (MDI panel, teach pages): every module of the
# controller but the host framebuffer port, which the kit session's heap
# framebuffer replaces.
set(CNC_PROD_KEYS_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_PROD_KEYS_MODULES platform_fb_port_host)
cnc_test(NAME prod_keys_test
  BUNDLE screen_key_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prod_keys_test.cpp
  MODULES ${CNC_PROD_KEYS_MODULES}
  FAKES fake_fb_port
  LIBS kittest)
