# Java class files that tests read, compiled by javac at build time (never at
# configure time).
#
# qvm_java_classes(<target> OUTPUT <dir> SOURCES <file.java>...
#                  [RELEASE <n>] [BOOT <dir of the boot stand-in classes>]
#                  [OPTIONS <javac option>...] [DEPENDS <target>...])
#
# Compiles the sources into <dir> and makes the custom target <target>, which
# is built by default; <dir>/stamp is touched after a successful compilation.
# RELEASE n passes --release n; BOOT compiles with -source 8 -target 8
# against the given boot classes (the stand-in set) instead of the JDK's.
find_program(QVM_JAVAC javac)
find_program(QVM_JAVA java)
function(qvm_java_classes target)
  cmake_parse_arguments(J "" "OUTPUT;RELEASE;BOOT" "SOURCES;OPTIONS;DEPENDS" ${ARGN})
  if(NOT QVM_JAVAC)
    message(FATAL_ERROR "javac is needed to build ${target}")
  endif()
  set(options ${J_OPTIONS})
  if(J_RELEASE)
    list(APPEND options --release ${J_RELEASE})
  endif()
  if(J_BOOT)
    list(APPEND options -source 8 -target 8 -bootclasspath ${J_BOOT} -Xlint:-options)
  endif()
  add_custom_command(
    OUTPUT ${J_OUTPUT}/stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${J_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${J_OUTPUT}
    COMMAND ${QVM_JAVAC} -nowarn -encoding UTF-8 ${options} -d ${J_OUTPUT} ${J_SOURCES}
    COMMAND ${CMAKE_COMMAND} -E touch ${J_OUTPUT}/stamp
    DEPENDS ${J_SOURCES} ${J_DEPENDS}
    COMMENT "javac ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${J_OUTPUT}/stamp)
  if(J_DEPENDS)
    add_dependencies(${target} ${J_DEPENDS})
  endif()
endfunction()

# The shared fixtures of tests/fixtures/java (targets and where their classes
# land; any test directory may use them):
# - qvm_java_boot: the java.* stand-in boot set, shapes without members;
# - qvm_java_corpus8 / qvm_java_corpus7: the feature corpus, --release 8 / 7;
# - QVM_DEFINE_PROBE: the source of DefineProbe, run as `java <source> ...`.
set(QVM_JAVA_FIXTURES_SOURCE ${CMAKE_SOURCE_DIR}/tests/fixtures/java)
set(QVM_JAVA_BOOT_CLASSES ${CMAKE_BINARY_DIR}/fixtures/java/boot)
set(QVM_JAVA_CORPUS8_CLASSES ${CMAKE_BINARY_DIR}/fixtures/java/corpus8)
set(QVM_JAVA_CORPUS7_CLASSES ${CMAKE_BINARY_DIR}/fixtures/java/corpus7)
set(QVM_DEFINE_PROBE ${QVM_JAVA_FIXTURES_SOURCE}/probe/DefineProbe.java)
# - qvm_java_library_classes: the classes of Debian's guava, commons-lang3
#   and commons-io jars, one directory per jar;
# - qvm_java_base_classes: java.base of the machine's JDK (under java.base/).
set(QVM_JAVA_LIBRARY_CLASSES ${CMAKE_BINARY_DIR}/fixtures/java/library)
set(QVM_JAVA_BASE_CLASSES ${CMAKE_BINARY_DIR}/fixtures/java/jdkbase)
