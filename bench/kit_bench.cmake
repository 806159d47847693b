# Window kit drawing and text figures on the heap framebuffer.
foreach(b kit_fill font_render)
  add_executable(${b} ${CMAKE_CURRENT_LIST_DIR}/${b}.cpp ${CMAKE_SOURCE_DIR}/tests/fakes/fake_fb_port.cpp)
  cnc_link_modules(${b} platform_lcd kit_core kit_draw kit_text kit_memdev kit_bmp kit_fonts)
  if(CNC_TESTS)
    add_test(NAME ${b}_small COMMAND ${b} --small)
    set_tests_properties(${b}_small PROPERTIES LABELS bench TIMEOUT 300)
  endif()
endforeach()
