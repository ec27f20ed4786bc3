# The one place that finds the JDK's home. FindJNI looks for jni.h under JAVA_HOME (and a few fixed
# folders that Debian's JDK is not in), so when JAVA_HOME is not set it is derived from the real
# path of javac: /usr/lib/jvm/<jdk>/bin/javac gives /usr/lib/jvm/<jdk>. The scripts take the java
# launcher that CMake found from the build tree's cache, so they need no JAVA_HOME of their own.
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(SDK_JAVAC javac)
  if(SDK_JAVAC)
    file(REAL_PATH "${SDK_JAVAC}" _sdk_javac_real)
    get_filename_component(_sdk_java_bin "${_sdk_javac_real}" DIRECTORY)
    get_filename_component(_sdk_java_home "${_sdk_java_bin}" DIRECTORY)
    set(ENV{JAVA_HOME} "${_sdk_java_home}")
  endif()
endif()
