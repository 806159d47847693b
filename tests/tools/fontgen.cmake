cnc_test(NAME fontgen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fontgen_test.cpp)
target_link_libraries(fontgen_test PRIVATE fontgen_core)
add_dependencies(fontgen_test fontgen kit_fonts_gen)
target_compile_definitions(fontgen_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" FONTGEN_PATH="$<TARGET_FILE:fontgen>")
