# Test helpers. Every test carries labels: its runtime package or area, and the
# label of the capability (issue) it belongs to, so that `ctest -L <label>`
# runs exactly that capability.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
include(GoogleTest)

set(QVM_TEST_TIMEOUT 300)

# Test programs dominate the build: gtest's headers are large and its macros
# expand to much code that -O2 with full debug information is slow to compile.
# Test programs therefore build at -O1 with line tables only (enough for
# sanitizer reports and backtraces) and share one precompiled gtest header.
# The libraries under test keep their own flags. At -O1 this compiler reports
# out-of-bounds copies inside std::string's own concatenation that cannot
# happen; the tests run under AddressSanitizer, which checks real bounds.
set(QVM_TEST_COMPILE_OPTIONS -O1 -g1 -Wno-array-bounds -Wno-stringop-overflow)
# Under the sanitizers the instrumentation of those expansions costs more than
# the optimiser saves, so there test code compiles at -O0 (about 40 % less
# build time); the libraries under test keep the preset's -O1.
if(QVM_SANITIZE)
  set(QVM_TEST_COMPILE_OPTIONS -O0 -g1 -Wno-array-bounds -Wno-stringop-overflow)
endif()
# Test programs and tools link with lld where it is installed (Debian's lld,
# tools/packages.d): each of them links the kernel's and the compiler's large
# static libraries, which lld reads in about a third of GNU ld's time. The
# libraries and the deliverables keep the system linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QVM_HAVE_LLD)
set(QVM_TEST_LINK_OPTIONS)
if(QVM_HAVE_LLD)
  set(QVM_TEST_LINK_OPTIONS -fuse-ld=lld)
endif()
set(pch_source ${CMAKE_BINARY_DIR}/qvm_gtest_pch.cpp)
if(NOT EXISTS ${pch_source})
  file(WRITE ${pch_source} "// Builds the precompiled gtest header that test programs share.\n")
endif()
add_library(qvm_gtest_pch OBJECT ${pch_source})
target_link_libraries(qvm_gtest_pch PRIVATE GTest::gtest GTest::gmock)
# Compiled as the test executables are (-fPIE rather than a library's -fPIC):
# a precompiled header is only used under the same code model.
set_target_properties(qvm_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(qvm_gtest_pch PRIVATE -fPIE ${QVM_TEST_COMPILE_OPTIONS})
target_precompile_headers(qvm_gtest_pch PRIVATE <gtest/gtest.h>)

# A test program of several sources compiles them as a few unity sources
# (batches of QVM_TEST_UNITY_BATCH): the headers of the code under test and
# gtest's templates are then compiled once per batch, not once per file. A
# program whose sources cannot share one translation unit passes NO_UNITY;
# QVM_TEST_UNITY=OFF turns batching off everywhere (to find such a clash, or
# to rebuild one changed file alone while working on it).
option(QVM_TEST_UNITY "Compile the sources of each test program in unity batches" ON)
set(QVM_TEST_UNITY_BATCH 8 CACHE STRING "Sources per unity batch of a test program")

# A part of the tests, by label: when QVM_TEST_LABELS is set, a gtest program
# builds and registers its tests only if one of its own labels is listed
# (labels that qvm_add_test_labels gives some of its cases do not count), or
# builds if a test of the part names its file; the other programs stay out of
# the build (their targets are still defined, EXCLUDE_FROM_ALL). The helper
# libraries of the tests build where a built program links them. Script
# tests and the other test executables stay as they are: `ctest -L` selects
# the part's tests. tools/test uses this for the sanitizer preset on a
# machine with few cores.
set(QVM_TEST_LABELS "" CACHE STRING "Build only the test programs with one of these labels (empty: all)")

# _qvm_labels_selected(<out> <label>...): whether the labels meet QVM_TEST_LABELS.
function(_qvm_labels_selected out)
  set(selected FALSE)
  if(NOT QVM_TEST_LABELS)
    set(selected TRUE)
  endif()
  foreach(label IN LISTS ARGN)
    if(label IN_LIST QVM_TEST_LABELS)
      set(selected TRUE)
    endif()
  endforeach()
  set(${out} ${selected} PARENT_SCOPE)
endfunction()

# _qvm_test_needs(<text>...): the targets that a selected test names by
# $<TARGET_FILE:...> (in its command or environment) build even where they
# are gtest programs left out of the part (see _qvm_test_finish).
function(_qvm_test_needs)
  string(REGEX MATCHALL [[\$<TARGET_FILE:[^>]+>]] refs "${ARGN}")
  foreach(ref IN LISTS refs)
    string(REGEX REPLACE [[^\$<TARGET_FILE:(.*)>$]] "\\1" target "${ref}")
    set_property(GLOBAL APPEND PROPERTY qvm_test_needed_targets ${target})
  endforeach()
endfunction()

# Runs once the whole project is read.
function(_qvm_test_finish)
  if(NOT QVM_TEST_LABELS)
    return()
  endif()
  get_property(needed GLOBAL PROPERTY qvm_test_needed_targets)
  list(REMOVE_DUPLICATES needed)
  foreach(target IN LISTS needed)
    if(TARGET ${target})
      get_target_property(imported ${target} IMPORTED)
      if(NOT imported)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL FALSE)
      endif()
    endif()
  endforeach()
  get_property(left GLOBAL PROPERTY qvm_gtest_left_out)
  list(LENGTH left count)
  message(STATUS "Test programs of the labels ${QVM_TEST_LABELS} only: ${count} left out")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qvm_test_finish)

# qvm_add_gtest(<name> SOURCES ... LABELS ... [LINK ...] [ENVIRONMENT ...]
#               [TIMEOUT s] [NO_MAIN] [NO_UNITY])
function(qvm_add_gtest name)
  cmake_parse_arguments(T "NO_MAIN;NO_UNITY" "TIMEOUT" "SOURCES;LABELS;LINK;ENVIRONMENT" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "test ${name} has no labels")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${QVM_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  # Kernel test programs find the standard exceptions' classes bound, as a
  # started runtime does: the stand-ins of tests/runtime/excepts/testing
  # (ExceptionStandIns.h) bind at load.
  if(qkrn_static IN_LIST T_LINK OR objects_heap_testing IN_LIST T_LINK)
    list(APPEND T_LINK exception_stand_ins)
  endif()
  set(main GTest::gtest_main)
  if(T_NO_MAIN)
    set(main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LINK} GTest::gtest GTest::gmock ${main}
                        Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_options(${name} PRIVATE ${QVM_TEST_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${QVM_TEST_LINK_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM qvm_gtest_pch)
  qvm_test_unity(${name} ${T_NO_UNITY})
  set_target_properties(${name} PROPERTIES QVM_GTEST TRUE)
  set_property(GLOBAL PROPERTY qvm_test_labels_${name} ${T_LABELS})
  _qvm_labels_selected(selected ${T_LABELS})
  if(NOT selected)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    set_property(GLOBAL APPEND PROPERTY qvm_gtest_left_out ${name})
    return()
  endif()
  _qvm_test_needs(${T_ENVIRONMENT})
  set_property(DIRECTORY PROPERTY QVM_TEST_SELECTED TRUE)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # gtest_discover_tests flattens list-valued properties (two labels would
  # become a label and a bogus property), so labels and environment are set by
  # a script that ctest runs after the discovered tests are defined.
  set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    LABELS [==[${T_LABELS}]==] ENVIRONMENT [==[${T_ENVIRONMENT}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# qvm_test_unity(<target> [<opt-out>]): compiles a test target's C++ sources
# in unity batches unless the opt-out is true or QVM_TEST_UNITY is off.
# Assembly and C sources keep their own objects.
function(qvm_test_unity target)
  set(opt_out ${ARGN})
  if(NOT QVM_TEST_UNITY OR opt_out)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${QVM_TEST_UNITY_BATCH})
endfunction()

# qvm_test_helper_options(<directory>): the static and object libraries and
# the executables a test directory builds beside its gtest programs (fixtures,
# tools that write or dump files for an oracle) compile with the test
# programs' options rather than the libraries' -O2 with full debug
# information, and in unity batches unless the target's QVM_NO_UNITY property
# is true. Compiled components keep the kit's build, which their tests
# examine.
function(qvm_test_helper_options dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(dir_selected DIRECTORY ${dir} PROPERTY QVM_TEST_SELECTED)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(gtest ${target} QVM_GTEST)
    get_target_property(component ${target} QVM_COMPONENT)
    if(gtest OR component OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${QVM_TEST_COMPILE_OPTIONS})
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE ${QVM_TEST_LINK_OPTIONS})
    endif()
    # In a part of the tests, a helper library builds only for the programs
    # that link it, and a directory without a test in the part builds its
    # tools only where a built target depends on them or a test of the part
    # names them (see _qvm_test_needs).
    if(QVM_TEST_LABELS AND (type MATCHES "LIBRARY" OR NOT dir_selected))
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    get_target_property(no_unity ${target} QVM_NO_UNITY)
    qvm_test_unity(${target} ${no_unity})
  endforeach()
endfunction()

# qvm_add_script_test(<name> COMMAND ... LABELS ... [ENVIRONMENT ...] [TIMEOUT s]
#                     [COST s])
# COST, for a test that runs long: roughly its seconds in a test run;
# ctest starts the costliest tests first (see qvm_test_cost).
function(qvm_add_script_test name)
  cmake_parse_arguments(T "" "TIMEOUT;WORKING_DIRECTORY;COST" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "test ${name} has no labels")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${QVM_TEST_TIMEOUT})
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # A script test that runs a fuzz target's replay also carries the label
  # fuzz, which selects every replay.
  list(GET T_COMMAND 0 program)
  get_property(replays GLOBAL PROPERTY qvm_fuzz_replays)
  foreach(replay IN LISTS replays)
    if(program STREQUAL "$<TARGET_FILE:${replay}>" AND NOT fuzz IN_LIST T_LABELS)
      list(APPEND T_LABELS fuzz)
    endif()
  endforeach()
  _qvm_labels_selected(selected ${T_LABELS})
  if(selected)
    _qvm_test_needs(${T_COMMAND} ${T_ENVIRONMENT})
    set_property(DIRECTORY PROPERTY QVM_TEST_SELECTED TRUE)
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${T_ENVIRONMENT}")
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
endfunction()

# qvm_add_test_labels(<gtest program> TESTS <Suite.Name>... LABELS <label>...)
# Gives some discovered tests of a program labels beyond the program's own
# (for example the label of the issue that added or mended them). Its script
# runs after the program's properties script and sets the whole list.
function(qvm_add_test_labels name)
  cmake_parse_arguments(T "" "" "TESTS;LABELS" ${ARGN})
  get_property(own GLOBAL PROPERTY qvm_test_labels_${name})
  if(NOT T_TESTS OR NOT T_LABELS OR NOT own)
    message(FATAL_ERROR "qvm_add_test_labels(${name}): a gtest program, TESTS and LABELS expected")
  endif()
  # One script per call: a program may label several groups of its tests.
  string(MD5 group "${T_TESTS};${T_LABELS}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_extra_labels_${group}.cmake)
  # A program left out of a part of the tests (QVM_TEST_LABELS) has none.
  set(body "if(NOT DEFINED ${name}_TESTS)\n  return()\nendif()\n")
  foreach(test IN LISTS T_TESTS)
    string(APPEND body
      "list(FIND ${name}_TESTS [==[${test}]==] at)\n"
      "if(at GREATER -1)\n"
      "  set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${own};${T_LABELS}]==])\n"
      "else()\n"
      "  message(WARNING \"${name} has no test ${test} to label\")\n"
      "endif()\n")
  endforeach()
  file(WRITE ${script} "${body}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# qvm_add_fuzz_replay(<target> SOURCE <file> [DEFINITIONS ...] [DEPENDS ...])
# A fuzz target's entry points (libFuzzer's interface) linked with the replay
# driver, which runs them over files (tests/runtime/classload/fuzz/
# FuzzReplayMain.cpp); the fuzz preset builds the same source with libFuzzer
# (cmake/QvmFuzzTargets.cmake).
function(qvm_add_fuzz_replay target)
  cmake_parse_arguments(F "" "SOURCE" "DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${target} ${F_SOURCE}
                           ${CMAKE_SOURCE_DIR}/tests/runtime/classload/fuzz/FuzzReplayMain.cpp)
  set_property(GLOBAL APPEND PROPERTY qvm_fuzz_replays ${target})
  target_link_libraries(${target} PRIVATE qkrn_static exception_stand_ins)
  target_compile_options(${target} PRIVATE ${QVM_TEST_COMPILE_OPTIONS})
  if(F_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${F_DEFINITIONS})
  endif()
  if(F_DEPENDS)
    add_dependencies(${target} ${F_DEPENDS})
  endif()
  # The replay driver tests the target's optional entries as weak symbols,
  # which needs them in another translation unit than the target's own.
  set_target_properties(${target} PROPERTIES QVM_NO_UNITY TRUE)
endfunction()

# qvm_test_cost(<gtest program> COST <seconds> TESTS <Suite.Name>...)
# Tells ctest which cases of a program run long (roughly their seconds in a
# test run), so that a parallel run starts them first instead of
# leaving them for the end while the other slots idle. ctest uses the measured
# times of earlier runs where its build tree has them; a fresh CI tree has
# none. Script tests take COST in qvm_add_script_test.
function(qvm_test_cost name)
  cmake_parse_arguments(T "" "COST" "TESTS" ${ARGN})
  if(NOT T_COST OR NOT T_TESTS)
    message(FATAL_ERROR "qvm_test_cost(${name}): COST and TESTS expected")
  endif()
  string(MD5 group "${T_TESTS}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_cost_${group}.cmake)
  set(body "if(NOT DEFINED ${name}_TESTS)\n  return()\nendif()\n")
  # A parameterised case is listed with its parameter after "  # ", so a
  # name matches a listed test that equals it or continues that way.
  foreach(test IN LISTS T_TESTS)
    string(APPEND body
      "set(found FALSE)\n"
      "foreach(listed IN LISTS ${name}_TESTS)\n"
      "  string(FIND \"\${listed}\" [==[${test}  # ]==] at)\n"
      "  if(listed STREQUAL [==[${test}]==] OR at EQUAL 0)\n"
      "    set_tests_properties(\"\${listed}\" PROPERTIES COST ${T_COST})\n"
      "    set(found TRUE)\n"
      "  endif()\n"
      "endforeach()\n"
      "if(NOT found)\n"
      "  message(WARNING \"${name} has no test ${test} to give a cost\")\n"
      "endif()\n")
  endforeach()
  file(WRITE ${script} "${body}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
