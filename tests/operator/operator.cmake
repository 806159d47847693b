# Operator scenarios (label `operator`): the real controller under the real
# watchdog in a temporary sandbox, driven only by keys and panel records as
# the viewer sends them (tests/operator/operator_session.h). Each scenario
# file (every *_test.cpp here) is one executable operator_<name>_test with
# one controller start shared by its tests.
# Release builds only: the scenarios run the controller in real time for
# about a minute each, and their units already run under the sanitizers.

# Kills a session's watchdog group when its test ends without stopping it
# (operator_session.h); the system tests' shells start it too.
add_executable(session_reaper ${CMAKE_CURRENT_LIST_DIR}/session_reaper.cpp)
target_compile_options(session_reaper PRIVATE ${CNC_TEST_OPT_FLAGS})

if(TARGET parse AND TARGET watchdog AND TARGET mknand AND "${CNC_SANITIZE}" STREQUAL "")
  add_library(operator_session STATIC ${CMAKE_CURRENT_LIST_DIR}/operator_session.cpp)
  target_include_directories(operator_session PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(operator_session PUBLIC kittest fbview_core GTest::gtest Threads::Threads)
  target_compile_options(operator_session PRIVATE ${CNC_TEST_OPT_FLAGS})
  cnc_link_modules(operator_session ${CNC_KIT_MODULES})  # after kittest, which calls them
  target_compile_definitions(operator_session PRIVATE
    CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    OPERATOR_PARSE="$<TARGET_FILE:parse>"
    OPERATOR_WATCHDOG="$<TARGET_FILE:watchdog>"
    OPERATOR_MKNAND="$<TARGET_FILE:mknand>"
    OPERATOR_REAPER="$<TARGET_FILE:session_reaper>")

  function(operator_scenario)
    cmake_parse_arguments(O "" "NAME;TIMEOUT" "SOURCES" ${ARGN})
    if(NOT O_TIMEOUT)
      set(O_TIMEOUT 300)
    endif()
    add_executable(${O_NAME} ${O_SOURCES})
    target_compile_options(${O_NAME} PRIVATE ${CNC_TEST_OPT_FLAGS})
    target_link_libraries(${O_NAME} PRIVATE operator_session cnc_test_main GTest::gtest)
    # The build's factory passwords, which a scenario types to log in.
    cnc_link_modules(${O_NAME} machine_factory_passwords)
    # The scenario runs the controller: parse, watchdog, mknand and the reaper first.
    add_dependencies(${O_NAME} parse watchdog mknand session_reaper)
    add_test(NAME ${O_NAME} COMMAND ${O_NAME})
    set_tests_properties(${O_NAME} PROPERTIES LABELS operator TIMEOUT ${O_TIMEOUT} SKIP_RETURN_CODE 77
      ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  endfunction()

  file(GLOB CNC_OPERATOR_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  foreach(src ${CNC_OPERATOR_SCENARIOS})
    get_filename_component(stem ${src} NAME_WE)
    operator_scenario(NAME operator_${stem} SOURCES ${src})
  endforeach()
endif()
