# Runs the post-link tool on a linked component and, when it refuses the
# file, removes the file so that the next build links it again (the tool
# itself never deletes what it is given).
#
#   cmake -DPYTHON=<python> -DTOOL=<postlink.py> [-DKNOBS=<file>] -P postlink.cmake --
#         <file> [<tool option>...]
#
# KNOBS names the component's postlink knobs as the component generator wrote
# them ("no-hash", "drop-symbol <name>", one a line); they become the tool's
# first options.
foreach(variable PYTHON TOOL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "postlink.cmake: ${variable} is not set")
  endif()
endforeach()
# The arguments after the script's own path and "--".
set(arguments)
set(after_script FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_script)
    list(APPEND arguments "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR script "${i} + 1")
    set(skip ${script})
  elseif(DEFINED skip AND i EQUAL skip)
    set(after_script TRUE)
  endif()
endforeach()
list(POP_FRONT arguments separator file)
if(NOT separator STREQUAL "--")
  message(FATAL_ERROR "postlink.cmake: -- expected after the script")
endif()
if(NOT file)
  message(FATAL_ERROR "postlink.cmake: no file given")
endif()
set(knob_options)
if(DEFINED KNOBS)
  file(STRINGS ${KNOBS} knobs)
  foreach(knob IN LISTS knobs)
    if(knob STREQUAL "no-hash")
      list(APPEND knob_options --no-hash)
    elseif(knob MATCHES "^drop-symbol (.+)$")
      list(APPEND knob_options --drop-symbol ${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "${KNOBS}: unknown postlink knob '${knob}'")
    endif()
  endforeach()
endif()
execute_process(COMMAND ${PYTHON} ${TOOL} ${file} ${knob_options} ${arguments}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${file})
  message(FATAL_ERROR "post-link step refused ${file}; the file was removed")
endif()
