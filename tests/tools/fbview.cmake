# The viewer's keyboard table, panel and framebuffer reader, without X.
cnc_test(NAME fbview_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fbview_test.cpp
  MODULES ${CNC_FBVIEW_KIT_MODULES}
  LIBS fbview_core kittest)

# Under a virtual X server (label `viewer`; skipped when Xvfb or xdotool is
# missing, which ./test installs).
if(TARGET fbview)
  find_package(X11 REQUIRED)
  add_executable(fbview_xhelper ${CMAKE_CURRENT_LIST_DIR}/fbview_xhelper.cpp)
  target_link_libraries(fbview_xhelper PRIVATE kittest X11::X11)
  cnc_link_modules(fbview_xhelper ${CNC_FBVIEW_KIT_MODULES})
  add_test(NAME fbview_xvfb_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fbview_xvfb.sh $<TARGET_FILE:fbview> $<TARGET_FILE:fbview_xhelper>
            ${CMAKE_SOURCE_DIR}/tests/golden/kit_pattern.png ${CMAKE_BINARY_DIR}/test-artifacts
            $<TARGET_FILE:kitdemo>)
  set_tests_properties(fbview_xvfb_test PROPERTIES LABELS viewer SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endif()

# Only the viewer links X: the controller and the batch runner need no
# display library.
add_test(NAME parse_links_no_x_test
  COMMAND sh -c "for f; do readelf -d \"$f\" | grep NEEDED | grep -E 'libX11|libXext' && exit 1; done; exit 0" sh
          $<TARGET_FILE:parse> $<TARGET_FILE:parse_batch>)
set_tests_properties(parse_links_no_x_test PROPERTIES LABELS unit)
