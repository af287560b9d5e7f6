# Compiled components: the runtime entry table made from its definition file,
# and (below) the kit that builds shared objects and executables which
# register with the kernel.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Files made by the build that sources include as "runtime/...".
set(QVM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
include_directories(${QVM_GENERATED_DIR})

# The runtime entry table: tools/runtime-entries checks the definition file
# (no repeated or missing slot, fixed slots in place) and writes the X-macro
# list. A refused file stops the configuration.
function(qvm_generate_runtime_entries)
  set(definition ${CMAKE_SOURCE_DIR}/runtime/bincomps/RuntimeEntries.def)
  set(generator ${CMAKE_SOURCE_DIR}/tools/runtime-entries)
  set(output ${QVM_GENERATED_DIR}/runtime/bincomps/RuntimeEntries.inc)
  set(catalogue ${QVM_GENERATED_DIR}/runtime/jit/RuntimeCatalogue.inc)
  set(java_dir ${QVM_GENERATED_DIR}/java/com/corvantis/vex/runtime/compilerinterface)
  file(MAKE_DIRECTORY ${QVM_GENERATED_DIR}/runtime/bincomps
       ${QVM_GENERATED_DIR}/runtime/jit ${java_dir})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${definition} ${generator})
  set(thunks ${QVM_GENERATED_DIR}/runtime/jit/RuntimeThunks.S)
  set(twins ${QVM_GENERATED_DIR}/runtime/jit/RuntimeThunkTwins.S)
  set(thunk_list ${QVM_GENERATED_DIR}/runtime/jit/RuntimeThunks.inc)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${generator} ${definition} ${output}
                          ${catalogue} ${java_dir}/CompilerInterface.java ${thunks} ${twins}
                          ${thunk_list}
                  RESULT_VARIABLE result ERROR_VARIABLE problems)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The runtime entry table is refused:\n${problems}")
  endif()
endfunction()
qvm_generate_runtime_entries()

# The catalogue's CompilerInterface class, compiled for the class library.
find_program(QVM_JAVAC javac REQUIRED)
set(QVM_COMPILER_INTERFACE_CLASSES ${CMAKE_BINARY_DIR}/classes/compilerinterface)
set(_qvm_ci_source
    ${QVM_GENERATED_DIR}/java/com/corvantis/vex/runtime/compilerinterface/CompilerInterface.java)
set(_qvm_ci_class
    ${QVM_COMPILER_INTERFACE_CLASSES}/com/corvantis/vex/runtime/compilerinterface/CompilerInterface.class)
add_custom_command(OUTPUT ${_qvm_ci_class}
  COMMAND ${QVM_JAVAC} --release 8 -nowarn -d ${QVM_COMPILER_INTERFACE_CLASSES} ${_qvm_ci_source}
  DEPENDS ${_qvm_ci_source}
  COMMENT "javac CompilerInterface" VERBATIM)
add_custom_target(qvm_compiler_interface_class ALL DEPENDS ${_qvm_ci_class})

# ---- Project settings shared by every component --------------------------
set(QVM_PRODUCT_MAJOR 11 CACHE STRING "Product major version carried by components")
set(QVM_PRODUCT_MINOR 0 CACHE STRING "Product minor version carried by components")
set(QVM_JAVA_VERSION_CODE 8091 CACHE STRING "Java version code (major * 1000 + update)")
set(QVM_PROFILE_NAME 1.8.0_91 CACHE STRING "Installation profile name")
set(QVM_COMPATIBILITY_TEXT 1.8.0_91 CACHE STRING "Compatibility text shared by all components")
if(QVM_PRODUCT_MINOR LESS 10)
  set(_qvm_minor_2 "0${QVM_PRODUCT_MINOR}")
else()
  set(_qvm_minor_2 "${QVM_PRODUCT_MINOR}")
endif()
set(QVM_HOME_MARKER "vex${QVM_PRODUCT_MAJOR}${_qvm_minor_2}.home")

# The staged installation: <home>/bin/<marker> and the kernel under
# <home>/profile<profile>/jre/vexrt/.
set(QVM_HOME_DIR ${CMAKE_BINARY_DIR}/home)
set(QVM_RUNTIME_DIR ${QVM_HOME_DIR}/profile${QVM_PROFILE_NAME}/jre)
set(QVM_KERNEL_DIR ${QVM_RUNTIME_DIR}/vexrt)
file(MAKE_DIRECTORY ${QVM_HOME_DIR}/bin ${QVM_KERNEL_DIR})
file(TOUCH ${QVM_HOME_DIR}/bin/${QVM_HOME_MARKER})
# The kernel is a link to the built library, so a process that loads both
# paths still has one kernel.
add_custom_target(qvm_stage ALL
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:qkrn> ${QVM_KERNEL_DIR}/libqkrn.so
  COMMENT "Staging the kernel under ${QVM_HOME_DIR}" VERBATIM)
add_dependencies(qvm_stage qkrn)

set(QVM_KIT_DIR ${CMAKE_SOURCE_DIR}/startup/kit)

# qvm_component_options(<target> SPEC <file> [EXECUTABLE] [NO_INIT])
# Makes an existing shared library or executable a compiled component: the
# assembly file generated from the component description (configuration block, import and
# export tables, descriptor, entry-table copy), the start-up module as its
# DT_INIT and DT_FINI entries, the linker-script fragment, DT_HASH, and the
# post-link step. Must be called in the directory that defines the target.
function(qvm_component_options target)
  cmake_parse_arguments(C "EXECUTABLE;NO_INIT" "SPEC" "" ${ARGN})
  if(NOT C_SPEC)
    message(FATAL_ERROR "qvm_component_options(${target}): SPEC is required")
  endif()
  get_filename_component(spec ${C_SPEC} ABSOLUTE)
  set_target_properties(${target} PROPERTIES QVM_COMPONENT TRUE)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.component.S)
  set(postlink_options ${CMAKE_CURRENT_BINARY_DIR}/${target}.component.postlink)
  set(link_options ${CMAKE_CURRENT_BINARY_DIR}/${target}.component.linkopts)
  set(generator ${QVM_KIT_DIR}/generate_component.py)
  set(name_key_header ${CMAKE_SOURCE_DIR}/runtime/natives/ImportNameKey.h)
  # Generated by the build, again only when the component description, the
  # generator or the name key changes (or a --set value, which changes the
  # command). A refused description fails the build naming its line.
  add_custom_command(
    OUTPUT ${generated} ${postlink_options} ${link_options}
    COMMAND ${Python3_EXECUTABLE} ${generator} --description ${spec} --output ${generated}
            --postlink-options ${postlink_options} --link-options ${link_options}
            --name-key-header ${name_key_header}
            --set PRODUCT_MAJOR=${QVM_PRODUCT_MAJOR} --set PRODUCT_MINOR=${QVM_PRODUCT_MINOR}
            --set JAVA_VERSION_CODE=${QVM_JAVA_VERSION_CODE}
            --set PROFILE_NAME=${QVM_PROFILE_NAME}
            --set COMPATIBILITY_TEXT=${QVM_COMPATIBILITY_TEXT}
    DEPENDS ${spec} ${generator} ${name_key_header}
    COMMENT "Component description of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})

  set(script ${QVM_KIT_DIR}/component.ld)
  # The hash style comes from the generated response file.
  target_link_options(${target} PRIVATE -Wl,-T,${script} @${link_options})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script} ${link_options})
  set(postlink_args)
  if(C_NO_INIT)
    list(APPEND postlink_args --no-init)
  else()
    target_link_libraries(${target} PRIVATE qvm_startup)
    target_link_options(${target} PRIVATE -Wl,--undefined=qvm_component_init
                        -Wl,-init=qvm_component_init -Wl,-fini=qvm_component_fini)
  endif()
  if(C_EXECUTABLE)
    # An executable exports only the section symbols the kernel looks for.
    set(list ${QVM_KIT_DIR}/component.dynlist)
    target_link_options(${target} PRIVATE -Wl,--dynamic-list=${list})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
  endif()
  # A refused output is removed by the build (postlink.cmake), not the tool.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DTOOL=${QVM_KIT_DIR}/postlink.py
            -DKNOBS=${postlink_options} -P ${QVM_KIT_DIR}/postlink.cmake --
            $<TARGET_FILE:${target}> ${postlink_args}
    VERBATIM)
endfunction()

# add_component(<target> SHARED|EXECUTABLE SPEC <file> [NOPIE] [NO_INIT]
#               [SOURCES ...] [LINK ...])
# A shared object or executable built as a compiled component (see
# qvm_component_options). NOPIE links an executable at a fixed address.
function(add_component target kind)
  cmake_parse_arguments(C "NOPIE;NO_INIT" "SPEC" "SOURCES;LINK" ${ARGN})
  if(kind STREQUAL "SHARED")
    add_library(${target} SHARED ${C_SOURCES})
    set(flags)
  elseif(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${C_SOURCES})
    set(flags EXECUTABLE)
  else()
    message(FATAL_ERROR "add_component(${target}): SHARED or EXECUTABLE expected, not ${kind}")
  endif()
  if(C_NOPIE)
    if(NOT kind STREQUAL "EXECUTABLE")
      message(FATAL_ERROR "add_component(${target}): NOPIE is for executables")
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fno-pie)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(C_NO_INIT)
    list(APPEND flags NO_INIT)
  endif()
  if(C_LINK)
    target_link_libraries(${target} PRIVATE ${C_LINK})
  endif()
  qvm_component_options(${target} SPEC ${C_SPEC} ${flags})
endfunction()
