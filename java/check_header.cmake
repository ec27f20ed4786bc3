# The committed JNI header must hold, unchanged, what javac -h writes for com.example.jni.sig (it
# adds only the declarations javac cannot write: the native of com.example.jni.private.key and the
# hex helpers).
file(READ "${GENERATED}" generated)
file(READ "${COMMITTED}" committed)
string(FIND "${committed}" "${generated}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} does not begin with the header that javac -h generates "
                      "(${GENERATED}); regenerate it from java/com/example/jni/sig.java")
endif()
message(STATUS "JNI header matches ${GENERATED}")
