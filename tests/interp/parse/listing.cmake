# Program listing.
cnc_test(NAME listing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listing_test.cpp
  MODULES interp_listing platform_paths platform_shell platform_files platform_clock
  LABELS threaded)
