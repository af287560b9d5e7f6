# The libFuzzer targets of the fuzz preset (clang; `cmake --build --preset
# fuzz` builds them all as qvm_fuzzers). Each source defines
# LLVMFuzzerTestOneInput (and may define LLVMFuzzerCustomMutator); in the
# other presets the same sources are linked with a replay driver and run as
# tests over their seed files. Run one for 30 seconds:
#   build/fuzz/bin/fuzz_<name> -max_total_time=30 -rss_limit_mb=2048 <corpus dir> <seed dirs>
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (the fuzz preset sets it)")
endif()
set(qvm_fuzz_sources
    tests/runtime/classload/fuzz/ClassFileParserFuzzTarget.cpp
    tests/runtime/classload/fuzz/NameChecksFuzzTarget.cpp
    tests/runtime/zip/fuzz/ZipArchiveFuzzTarget.cpp
    tests/runtime/filesys/fuzz/PathsFuzzTarget.cpp)
# The standard exceptions' stand-ins, bound at load (the fuzz preset builds
# no tests, so not their object library).
set(qvm_fuzz_exception_stand_ins
    tests/runtime/excepts/testing/ExceptionStandIns.cpp
    tests/runtime/excepts/testing/ExceptionStandIns.S
    tests/testing/KernelHooks.cpp)
add_custom_target(qvm_fuzzers)
foreach(source IN LISTS qvm_fuzz_sources)
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "FuzzTarget$" "" name ${name})
  add_executable(fuzz_${name} ${source} ${qvm_fuzz_exception_stand_ins})
  target_link_libraries(fuzz_${name} PRIVATE qkrn_static)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(fuzz_${name} PRIVATE
    QVM_NATIVE_LIBRARY_DIR="${QVM_NATIVE_LIBRARY_DIR}")
  add_dependencies(qvm_fuzzers fuzz_${name})
endforeach()
add_dependencies(fuzz_ZipArchive qvm_zip)

# The method code generator over code arrays: needs the javac-built corpus
# classes and the test class reader (the fuzz preset builds no tests).
include(QvmJavaFixtures)
file(GLOB fuzz_codegen_java_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/compiler/codegen/java/cg/*.java)
qvm_java_classes(fuzz_codegen_classes
  OUTPUT ${CMAKE_BINARY_DIR}/fuzz_codegen_classes
  SOURCES ${fuzz_codegen_java_sources}
  RELEASE 8)
add_executable(fuzz_CodeArrays tests/compiler/codegen/fuzz/CodeArraysFuzzTarget.cpp
                               tests/compiler/testing/ClassFileCopy.cpp
                               ${qvm_fuzz_exception_stand_ins})
target_link_libraries(fuzz_CodeArrays PRIVATE qjit_static qkrn_static)
target_link_options(fuzz_CodeArrays PRIVATE -fsanitize=fuzzer)
target_compile_definitions(fuzz_CodeArrays PRIVATE
  QVM_CODEGEN_CLASSES_DIR="${CMAKE_BINARY_DIR}/fuzz_codegen_classes")
add_dependencies(fuzz_CodeArrays fuzz_codegen_classes)
add_dependencies(qvm_fuzzers fuzz_CodeArrays)

# The front end's class-file reader (with the declaration) and its name and
# descriptor checks. Part of qvm_fuzzers, like fuzz_CodeArrays:
#   cmake --build build/fuzz --target fuzz_FrontReader fuzz_FrontNames
#   build/fuzz/bin/fuzz_FrontReader -max_len=65536 -rss_limit_mb=512 <corpus dir> <seed dirs>
# Seeds of the reader: class files after a mode byte (tools/fuzz makes them).
add_executable(fuzz_FrontReader tests/compiler/fe_jbc/fuzz/FrontReaderFuzzTarget.cpp
                                tests/compiler/testing/FrontEndFixture.cpp
                                tests/compiler/testing/ModelFixture.cpp
                                tests/compiler/testing/ClassFileCopy.cpp
                                ${qvm_fuzz_exception_stand_ins})
add_executable(fuzz_FrontNames tests/compiler/fe_jbc/fuzz/FrontNamesFuzzTarget.cpp
                               ${qvm_fuzz_exception_stand_ins})
# The stack-map verifier over class files the reader accepts (a mode byte
# sets the version it applies: 49, 50, 51 or 52):
#   build/fuzz/bin/fuzz_Verifier -max_len=65536 <corpus dir> <class-file seeds>
add_executable(fuzz_Verifier tests/compiler/verifier/fuzz/VerifierFuzzTarget.cpp
                             tests/compiler/verifier/ClassPathModel.cpp
                             ${qvm_fuzz_exception_stand_ins})
foreach(target fuzz_FrontReader fuzz_FrontNames fuzz_Verifier)
  target_link_libraries(${target} PRIVATE qjit_static qkrn_static)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(qvm_fuzzers ${target})
endforeach()

# qlink's reader and linker over object-module files. Seeds: modules the
# writer made (tests/aot/link/fuzz/seeds):
#   build/fuzz/bin/fuzz_QlinkReader -max_len=65536 -rss_limit_mb=1024 <corpus dir> \
#       tests/aot/link/fuzz/seeds
add_executable(fuzz_QlinkReader tests/aot/link/fuzz/QlinkReaderFuzzTarget.cpp)
target_link_libraries(fuzz_QlinkReader PRIVATE qvm_qlink)
target_link_options(fuzz_QlinkReader PRIVATE -fsanitize=fuzzer)
add_dependencies(qvm_fuzzers fuzz_QlinkReader)
