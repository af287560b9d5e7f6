# javac and javap run a few hundred times in a build and a test run, each in a
# short-lived JVM whose optimising compiler and parallel collector cost more
# processor time than they save: javac of the class library takes 11 s of
# processor time as it is and 4 s with tiered compilation stopped at its
# first tier and the serial collector. QVM_JAVAC and QVM_JAVAP name wrappers
# that run the JDK's tools so (what the tools write is the same); java itself
# runs long programs in the tests and keeps its defaults. The wrappers stand
# in a JDK-shaped directory of the build tree whose include/ and lib/ are the
# JDK's, so that the JDK's home is found from QVM_JAVAC as before.
find_program(QVM_JDK_JAVAC javac REQUIRED)
find_program(QVM_JDK_JAVAP javap REQUIRED)
get_filename_component(jdk_javac ${QVM_JDK_JAVAC} REALPATH)
get_filename_component(jdk_home ${jdk_javac}/../.. ABSOLUTE)
set(jdk_tools ${CMAKE_BINARY_DIR}/jdk)
file(MAKE_DIRECTORY ${jdk_tools}/bin)
foreach(part include lib)
  file(CREATE_LINK ${jdk_home}/${part} ${jdk_tools}/${part} SYMBOLIC)
endforeach()
foreach(tool javac javap)
  string(TOUPPER ${tool} name)
  set(wrapper ${jdk_tools}/bin/${tool})
  file(CONFIGURE OUTPUT ${wrapper} CONTENT
    "#!/bin/sh\nexec '${QVM_JDK_${name}}' -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC \"$@\"\n"
    @ONLY)
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(QVM_${name} ${wrapper} CACHE FILEPATH "The JDK's ${tool}, run with short-lived JVM options"
      FORCE)
endforeach()
