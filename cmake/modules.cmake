# Module and test helpers.
#
# cnc_modules_from_dir(prefix dir): each dir/<stem>.cpp becomes the static
# library <prefix>_<stem>. A module library declares no links of its own:
# whoever links it (an executable or a test) names the modules it wants and
# resolves the rest with fakes or the real modules, in one rescanned group.

set(CNC_ALL_MODULES "" CACHE INTERNAL "")

function(cnc_modules_from_dir prefix dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(all ${CNC_ALL_MODULES})
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    set(t ${prefix}_${stem})
    add_library(${t} STATIC ${src})
    target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${t} PUBLIC Threads::Threads)
    list(APPEND all ${t})
  endforeach()
  set(CNC_ALL_MODULES ${all} CACHE INTERNAL "")
endfunction()

# Link a list of module libraries as one group so that calls between them
# resolve in any order. The screen table goes into every link: the real
# screens and the tests' screen fakes register with it (its object is pulled
# only where something does).
function(cnc_link_modules target)
  set(mods ${ARGN} ui_screen_table)
  if(mods)
    list(JOIN mods "," joined)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  target_link_libraries(${target} PRIVATE Threads::Threads m)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# Shared sources of tests, benchmarks and tools are compiled once per build,
# as object libraries, and their objects go into each executable that names
# them: every tests/fakes/<stem>.cpp becomes fakeobj_<stem>; cnc_object
# declares the others (the run harness, the virtual rig, the NAND table).
function(cnc_object name src)
  add_library(${name} OBJECT ${src} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(${name} PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

function(cnc_fake_objects)
  file(GLOB fakes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fakes/*.cpp)
  foreach(src ${fakes})
    get_filename_component(stem ${src} NAME_WE)
    cnc_object(fakeobj_${stem} ${src})
  endforeach()
endfunction()

# cnc_link_objects(target OBJECTS objlib... FAKES stem...): puts the objects
# of the named object libraries and fakes into target.
function(cnc_link_objects target)
  cmake_parse_arguments(O "" "" "OBJECTS;FAKES" ${ARGN})
  set(objs "")
  foreach(o ${O_OBJECTS})
    list(APPEND objs $<TARGET_OBJECTS:${o}>)
  endforeach()
  foreach(f ${O_FAKES})
    list(APPEND objs $<TARGET_OBJECTS:fakeobj_${f}>)
  endforeach()
  if(objs)
    target_sources(${target} PRIVATE ${objs})
  endif()
endfunction()

# cnc_test(NAME n SOURCES ... MODULES ... FAKES ... [OBJECTS ...] [LIBS ...] [LABELS ...])
# FAKES are stems of tests/fakes/<stem>.cpp and OBJECTS further object
# libraries (cnc_object); their objects are linked into the test itself, so
# they win over any module of the same symbols that is not pulled. LIBS are
# test-only libraries (kittest); they come before the modules, which resolve
# what they call. The test's own sources build with CNC_TEST_OPT_FLAGS and the
# tests' shared precompiled header (cnc_test_pch).
#
# ENTRIES name=Suite.Case... registers the program as one ctest entry per
# case (each entry runs its case alone) instead of one entry NAME: a long
# program's cases then run side by side.
function(cnc_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;MODULES;FAKES;OBJECTS;LIBS;LABELS;ENTRIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_compile_options(${T_NAME} PRIVATE ${CNC_TEST_OPT_FLAGS} ${CNC_TEST_PCH_FLAGS})
  target_precompile_headers(${T_NAME} REUSE_FROM cnc_test_pch)
  cnc_link_objects(${T_NAME} OBJECTS ${T_OBJECTS} FAKES ${T_FAKES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} cnc_test_main cnc_test_support GTest::gtest)
  cnc_link_modules(${T_NAME} ${T_MODULES})
  set(entries ${T_NAME})
  if(T_ENTRIES)
    set(entries)
    foreach(entry ${T_ENTRIES})
      string(REPLACE "=" ";" parts ${entry})
      list(GET parts 0 entry_name)
      list(GET parts 1 entry_case)
      add_test(NAME ${entry_name} COMMAND ${T_NAME} --gtest_filter=${entry_case})
      list(APPEND entries ${entry_name})
    endforeach()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set(labels unit ${T_LABELS})
  # A program with a skipped test and no failure exits 77 (tests/support/test_exit.h).
  set_tests_properties(${entries} PROPERTIES LABELS "${labels}" TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
