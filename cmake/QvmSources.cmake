# Source discovery: every directory of a deliverable contributes its *.cpp, *.c
# and *.S files, so that adding a file or a directory needs no edit elsewhere.
# Files under a directory named "testing" are left out; they belong to tests.
function(qvm_collect_sources out_var)
  set(result)
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${root}/*.cpp
         ${CMAKE_SOURCE_DIR}/${root}/*.c
         ${CMAKE_SOURCE_DIR}/${root}/*.S)
    list(FILTER found EXCLUDE REGEX "/testing/")
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Adds every immediate subdirectory that holds a CMakeLists.txt.
function(qvm_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
