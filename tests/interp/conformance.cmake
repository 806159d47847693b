# The program corpus (tests/programs), the shipped samples, a printed label
# and the tool-centre-point mode through the whole pipeline in virtual time
# (tests/support/virtual_rig on the lockstep clock).
include(${CMAKE_SOURCE_DIR}/tests/support/virtual_rig.cmake)

cnc_test(NAME conformance_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/conformance_test.cpp
  OBJECTS ${CNC_VIRTUAL_RIG_OBJECTS}
  MODULES ${CNC_VIRTUAL_RIG_MODULES}
  FAKES ${CNC_VIRTUAL_RIG_FAKES}
  LABELS threaded)

# The conformance corpus (tests/conformance) beside LinuxCNC's stored answers,
# in virtual time on the same rig.
cnc_test(NAME conformance_corpus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/conformance_corpus_test.cpp
  OBJECTS ${CNC_VIRTUAL_RIG_OBJECTS}
  MODULES ${CNC_VIRTUAL_RIG_MODULES}
  FAKES ${CNC_VIRTUAL_RIG_FAKES}
  LABELS threaded)
