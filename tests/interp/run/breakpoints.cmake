# Breakpoint records, files and resume against the real block state, offsets
# and segment queue; the file writers carry the torn-write seam.
cnc_test(NAME breakpoints_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/breakpoints_test.cpp
  MODULES interp_breakpoints interp_break_resume interp_block_state interp_offsets interp_motion_prep
          interp_cutcomp interp_modal_groups interp_lang_texts planner_seg_queue planner_geometry machine_param_table machine_msg_ring
          machine_machine_state platform_paths platform_shell platform_fmt platform_clock
  FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_block_pipeline fake_run_thread
        fake_control_loop fake_io_outputs fake_jog fake_positioning fake_popup fake_macro_vars fake_usb_disk
        fake_alarm fake_files fake_eeprom)

# A resume on the streaming thread against the GUI's tool-offset selection.
cnc_test(NAME break_resume_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/break_resume_threaded_test.cpp
  MODULES interp_breakpoints interp_break_resume interp_block_state interp_offsets interp_motion_prep
          interp_cutcomp interp_modal_groups interp_lang_texts planner_seg_queue planner_geometry machine_param_table machine_msg_ring
          machine_machine_state platform_paths platform_shell platform_fmt platform_clock
  FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_block_pipeline fake_run_thread
        fake_control_loop fake_io_outputs fake_jog fake_positioning fake_popup fake_macro_vars fake_usb_disk
        fake_alarm fake_files fake_eeprom
  LABELS threaded)
