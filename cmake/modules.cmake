# Module and test helpers.
#
# cnc_modules_from_dir(prefix dir): each dir/<stem>.cpp becomes the static
# library <prefix>_<stem>. A module library declares no links of its own:
# whoever links it (an executable or a test) names the modules it wants and
# resolves the rest with fakes or the real modules, in one rescanned group.

set(CNC_ALL_MODULES "" CACHE INTERNAL "")

# Every build with tests or benchmarks parses the standard headers its
# modules, fakes and shared test objects share once, from one precompiled
# header: most of such a compile is parsing <algorithm>, <string>, <vector>
# and their kin (about half the CPU of a module's compile at -O3, a third at
# the sanitizers' -O1; docs/performance.md), and ./test compiles every module
# in three configurations. The controller that ./run builds, and the board's
# build, have neither tests nor benchmarks: they compile each source with its
# own includes alone, so a missing include still fails there. A mismatch of
# flags is an error (-Werror=invalid-pch), never a silent full parse.
if(CNC_SANITIZE OR CNC_TESTS OR CNC_BENCH)
  add_library(cnc_module_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/module_pch.cpp)
  target_link_libraries(cnc_module_pch PRIVATE Threads::Threads)
  target_compile_options(cnc_module_pch PRIVATE -Winvalid-pch -Werror=invalid-pch)
  target_precompile_headers(cnc_module_pch PRIVATE
    <string> <cstdint> <cstdio> <array> <algorithm> <cstring> <atomic> <vector>
    <cmath> <string_view> <mutex> <cstddef> <cstdlib> <limits> <memory> <optional>)
endif()
function(cnc_use_module_pch target)
  if(TARGET cnc_module_pch)
    target_precompile_headers(${target} REUSE_FROM cnc_module_pch)
    target_compile_options(${target} PRIVATE -Winvalid-pch -Werror=invalid-pch)
  endif()
endfunction()

function(cnc_modules_from_dir prefix dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(all ${CNC_ALL_MODULES})
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    set(t ${prefix}_${stem})
    add_library(${t} STATIC ${src})
    target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${t} PUBLIC Threads::Threads)
    cnc_use_module_pch(${t})
    list(APPEND all ${t})
  endforeach()
  set(CNC_ALL_MODULES ${all} CACHE INTERNAL "")
endfunction()

# Link a list of module libraries as one group so that calls between them
# resolve in any order. The screen table goes into every link: the real
# screens and the tests' screen fakes register with it (its object is pulled
# only where something does). So does the run's owner, which every module
# that starts, holds or ends a run asks (pulled likewise).
function(cnc_link_modules target)
  set(mods ${ARGN} ui_screen_table machine_run_owner)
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
  cnc_use_module_pch(${name})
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
  # The fakes' shared call log; an archive, so linked only where called.
  if(TARGET cnc_fake_calls)
    target_link_libraries(${target} PRIVATE cnc_fake_calls)
  endif()
endfunction()

# cnc_test(NAME n SOURCES ... MODULES ... FAKES ... [OBJECTS ...] [LIBS ...] [LABELS ...] [BUNDLE b])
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
#
# BUNDLE b puts the test into the program b with the other tests that name b:
# their sources are compiled as one unit and linked once with the modules of
# them all. A test source's fixed cost (loading the precompiled GoogleTest
# header and instantiating its templates, about 3 s of CPU) is then paid once
# per program instead of once per test. Every test keeps its own ctest entry,
# which runs only the cases of its own sources (--cnc_sources, see
# tests/support/test_main.cpp), alone in its process, and a target of its own
# name that builds b (the ThreadSanitizer build names the threaded tests'
# targets). The tests of a bundle list the same FAKES, OBJECTS and LIBS, so
# none of them runs beside a fake or test library that is not its own (a
# configure error otherwise); their MODULES add up, and as archives they
# bring in only what some test of the program calls. A test whose source has
# its own main, weak definitions or target settings of its own stays alone.
function(cnc_test)
  cmake_parse_arguments(T "" "NAME;BUNDLE" "SOURCES;MODULES;FAKES;OBJECTS;LIBS;LABELS;ENTRIES" ${ARGN})
  if(T_BUNDLE)
    if(T_ENTRIES)
      message(FATAL_ERROR "${T_NAME}: a test with ENTRIES cannot share the program ${T_BUNDLE}")
    endif()
    cnc_bundle_add(${T_BUNDLE} ${T_NAME} "${T_SOURCES}" "${T_MODULES}" "${T_FAKES}" "${T_OBJECTS}" "${T_LIBS}" "${T_LABELS}")
    return()
  endif()
  cnc_test_program(${T_NAME} "${T_SOURCES}" "${T_MODULES}" "${T_FAKES}" "${T_OBJECTS}" "${T_LIBS}")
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
  cnc_test_entry_properties("${entries}" "${T_LABELS}")
endfunction()

function(cnc_test_program name sources modules fakes objects libs)
  add_executable(${name} ${sources})
  # A program of several sources compiles them as one unit, for the same reason.
  list(LENGTH sources count)
  if(count GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
  target_compile_options(${name} PRIVATE ${CNC_TEST_OPT_FLAGS} ${CNC_TEST_PCH_FLAGS})
  target_precompile_headers(${name} REUSE_FROM cnc_test_pch)
  # Where the data a test reads lies (data/, tests/golden/): the same for
  # every test, so the sources of one program agree on it.
  target_compile_definitions(${name} PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  cnc_link_objects(${name} OBJECTS ${objects} FAKES ${fakes})
  target_link_libraries(${name} PRIVATE ${libs} cnc_test_main cnc_test_support GTest::gtest)
  cnc_link_modules(${name} ${modules})
endfunction()

function(cnc_test_entry_properties entries labels)
  set(all unit ${labels})
  # A program with a skipped test and no failure exits 77 (tests/support/test_exit.h).
  set_tests_properties(${entries} PROPERTIES LABELS "${all}" TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# A member of a bundle (see cnc_test): its entry and target now, the program
# when the tests' folder has been read (every member declared).
function(cnc_bundle_add bundle name sources modules fakes objects libs labels)
  foreach(list fakes objects libs)
    list(SORT ${list})
    list(REMOVE_DUPLICATES ${list})
  endforeach()
  set(link "FAKES ${fakes} OBJECTS ${objects} LIBS ${libs}")
  get_property(known GLOBAL PROPERTY CNC_BUNDLE_${bundle}_LINK SET)
  if(known)
    get_property(first GLOBAL PROPERTY CNC_BUNDLE_${bundle}_LINK)
    if(NOT first STREQUAL link)
      message(FATAL_ERROR "${name} cannot share the program ${bundle}: its fakes, objects or libraries "
                          "(${link}) differ from the others' (${first})")
    endif()
  else()
    set_property(GLOBAL PROPERTY CNC_BUNDLE_${bundle}_LINK "${link}")
    set_property(GLOBAL PROPERTY CNC_BUNDLE_${bundle}_FAKES "${fakes}")
    set_property(GLOBAL PROPERTY CNC_BUNDLE_${bundle}_OBJECTS "${objects}")
    set_property(GLOBAL PROPERTY CNC_BUNDLE_${bundle}_LIBS "${libs}")
    # A deferred call reads its arguments when it runs: the name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}/tests]] CALL cnc_bundle_finish [[${bundle}]])")
  endif()
  set_property(GLOBAL APPEND PROPERTY CNC_BUNDLE_${bundle}_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY CNC_BUNDLE_${bundle}_MODULES ${modules})
  set(names)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    list(APPEND names ${rel})
  endforeach()
  list(JOIN names "," joined)
  add_test(NAME ${name} COMMAND ${bundle} --cnc_sources=${joined})
  cnc_test_entry_properties(${name} "${labels}")
  add_custom_target(${name})
  add_dependencies(${name} ${bundle})
endfunction()

function(cnc_bundle_finish bundle)
  get_property(sources GLOBAL PROPERTY CNC_BUNDLE_${bundle}_SOURCES)
  get_property(modules GLOBAL PROPERTY CNC_BUNDLE_${bundle}_MODULES)
  get_property(fakes GLOBAL PROPERTY CNC_BUNDLE_${bundle}_FAKES)
  get_property(objects GLOBAL PROPERTY CNC_BUNDLE_${bundle}_OBJECTS)
  get_property(libs GLOBAL PROPERTY CNC_BUNDLE_${bundle}_LIBS)
  list(REMOVE_DUPLICATES modules)
  cnc_test_program(${bundle} "${sources}" "${modules}" "${fakes}" "${objects}" "${libs}")
endfunction()

# The controller's executables, and the benchmarks that time its run as a
# whole process, link the C and C++ run-time libraries in (-static): loading
# them at every start (mapping libstdc++, libm and libc, resolving and
# relocating their symbols: half the instructions of a one-block program's
# whole process) took about 7 ms of CPU a start here, a quarter of such a
# process, and 1.5 MiB of its peak memory. Not under the sanitizers or the
# fuzzer, whose run-times are shared libraries; not where the host has no
# static libraries (the check below links a threaded program).
option(CNC_STATIC_LINK "Link the controller's executables and its run benchmarks statically" ON)
if(CNC_STATIC_LINK AND NOT CNC_SANITIZE AND NOT CNC_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static -pthread)
  check_cxx_source_compiles("#include <string>
#include <thread>
int main() { std::string s(\"x\"); std::thread t([&s] { s += 'y'; }); t.join(); return static_cast<int>(s.size()) - 2; }"
    CNC_HAVE_STATIC_LINK)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()
function(cnc_static_link target)
  if(CNC_HAVE_STATIC_LINK)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
