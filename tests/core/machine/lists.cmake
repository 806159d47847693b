# The list utility (teach programs' lists of 128-byte payloads).
cnc_test(NAME list_util_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_util_test.cpp
  MODULES machine_list_util
  FAKES fake_list_alloc)
