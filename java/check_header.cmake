# The committed JNI header must hold, unchanged, what javac -h writes for com.example.jni.sig (it
# adds only what javac cannot write for it: the native of com.example.jni.private.key, in javac's
# form).
file(READ "${GENERATED}" generated)
file(READ "${COMMITTED}" committed)
string(FIND "${committed}" "${generated}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} does not begin with the header that javac -h generates "
                      "(${GENERATED}); regenerate it from java/com/example/jni/sig.java")
endif()
message(STATUS "JNI header matches ${GENERATED}")
