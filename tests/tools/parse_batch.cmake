cnc_test(NAME run_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_report_test.cpp
  OBJECTS tool_run_report tool_toolpath_plot
  MODULES platform_paths platform_shell)

# The batch runner as its user runs it (parse_batch_test), damaged or
# missing start-up files through it (startup_files_test), the builder's
# macro library run through it to hand-worked paths (machine_library_test),
# damaged, doubled and large (library_files_test), and the programming
# reference's alarms and examples (programming_doc_test).
# machine_library_test's cases each run a few dozen programs in real time:
# one ctest entry per case, so they run side by side and each has the
# whole time limit.
set(machine_library_test_entries
    machine_library_paths_test=MachineLibraryTest.CyclesReferenceReturnAndMachineMovesGoWhereTheRulesSay
    machine_library_refusals_test=MachineLibraryTest.CyclesRefuseWhatCannotBeDrilledAndNeverTravelBelowR
    machine_library_blocks_test=MachineLibraryTest.BlocksMoveAsWrittenOrStopBeforeMoving
    machine_library_inch_test=MachineLibraryTest.InchWordsMoveAsTheSameMillimetresThroughTheLibrary
    machine_library_codes_test=MachineLibraryTest.CodesWithAFractionAndNumbersPastTheirFieldAreRefused)
# A copy of the batch runner whose controller asks for its own end once the
# run's moves are under way (controller_exit_probe.cpp): parse_batch_test's
# case of a controller exit during a run.
add_executable(parse_batch_exit_probe ${CMAKE_SOURCE_DIR}/tools/parse_batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller_exit_probe.cpp)
cnc_link_objects(parse_batch_exit_probe
  OBJECTS tool_nand_table tool_nand_install tool_run_report tool_toolpath_plot tool_toolpath_store)
cnc_link_modules(parse_batch_exit_probe ${CNC_ALL_MODULES})
foreach(name parse_batch_test startup_files_test machine_library_test programming_doc_test library_files_test)
  cnc_test(NAME ${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
    LABELS launcher
    ENTRIES ${${name}_entries})
  add_dependencies(${name} parse_batch)
  target_compile_definitions(${name} PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             CNC_PARSE_BATCH="$<TARGET_FILE:parse_batch>")
endforeach()
add_dependencies(parse_batch_test parse_batch_exit_probe)
target_compile_definitions(parse_batch_test PRIVATE CNC_PARSE_BATCH_EXIT_PROBE="$<TARGET_FILE:parse_batch_exit_probe>")
