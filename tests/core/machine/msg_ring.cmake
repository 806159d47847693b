cnc_test(NAME msg_ring_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/msg_ring_test.cpp
  MODULES machine_msg_ring interp_lang_texts platform_fmt
  FAKES fake_app_main)

cnc_test(NAME msg_ring_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/msg_ring_threaded_test.cpp
  MODULES machine_msg_ring interp_lang_texts platform_fmt
  FAKES fake_app_main
  LABELS threaded)
