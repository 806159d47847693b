# One name per number: every parameter number, machine mode and error code is
# named in its one header and nowhere else (tools/check_names.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME check_names_test COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/check_names.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(check_names_test PROPERTIES LABELS unit)
  # Each rule of the checker fails on a violation planted for it.
  add_test(NAME check_names_rules_test
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_names_rules_test.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(check_names_rules_test PROPERTIES LABELS unit)
  # The tests' shared precompiled header is used and a mismatch fails the build.
  add_test(NAME test_pch_test COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/test_pch_check.py ${CMAKE_BINARY_DIR})
  set_tests_properties(test_pch_test PROPERTIES LABELS build TIMEOUT 300)
else()
  message(WARNING "python3 not found: check_names_test is not registered")
endif()
