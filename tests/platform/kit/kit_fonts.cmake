find_package(PNG REQUIRED)
cnc_test(NAME kit_fonts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_fonts_test.cpp
  MODULES kit_fonts kit_test_fonts)
target_link_libraries(kit_fonts_test PRIVATE fontgen_core PNG::PNG)
target_compile_definitions(kit_fonts_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CNC_BINARY_DIR="${CMAKE_BINARY_DIR}")
