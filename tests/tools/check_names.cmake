# One name per number: every parameter number, machine mode and error code is
# named in its one header and nowhere else (tools/check_names.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  # A version manager's shim (pyenv's python3 is a shell script that starts
  # its own tools first) costs seconds of CPU at every start; the tests run
  # the interpreter it stands for.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE CNC_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE python_rc)
  if(NOT python_rc EQUAL 0 OR NOT EXISTS "${CNC_PYTHON}")
    set(CNC_PYTHON ${Python3_EXECUTABLE})
  endif()
  add_test(NAME check_names_test COMMAND ${CNC_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_names.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(check_names_test PROPERTIES LABELS unit)
  # Each rule of the checker fails on a violation planted for it.
  add_test(NAME check_names_rules_test
           COMMAND ${CNC_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_names_rules_test.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(check_names_rules_test PROPERTIES LABELS unit)
  # The tests' shared precompiled header is used and a mismatch fails the build.
  add_test(NAME test_pch_test COMMAND ${CNC_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/test_pch_check.py ${CMAKE_BINARY_DIR}
                                      ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}/test-tmp/controller-only-config)
  set_tests_properties(test_pch_test PROPERTIES LABELS build TIMEOUT 300)
  # Tests that share a program each run their own cases, and every case runs.
  add_test(NAME bundle_entries_test
           COMMAND ${CNC_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/bundle_entries_check.py ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(bundle_entries_test PROPERTIES LABELS build TIMEOUT 300)
else()
  message(WARNING "python3 not found: check_names_test is not registered")
endif()
