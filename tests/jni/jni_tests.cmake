# Native tests of the Java natives (against a stand-in JNIEnv) and of the companion stand-in. They
# link the shared JNI library itself, which carries the whole core, and never sdk_core as well: two
# copies of the generated protobuf code in one process would register the schemas twice.
add_executable(jni_native_tests
  jni/fake_jni.cpp
  jni/natives_test.cpp
  jni/companion_test.cpp
  jni/hex_text_test.cpp
)
target_include_directories(jni_native_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src
                                                    ${JNI_INCLUDE_DIRS})
target_compile_definitions(jni_native_tests PRIVATE SDK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
target_link_libraries(jni_native_tests PRIVATE kel_sdk_jni kel_sdk_companion OpenSSL::Crypto
                                               GTest::gtest GTest::gtest_main)
sdk_warnings(jni_native_tests)
sdk_test_code(jni_native_tests)
gtest_discover_tests(jni_native_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

# Secrets left behind in memory the natives free through operator delete (freed_scan.h replaces new
# and delete, which works in sanitizer trees too).
add_executable(jni_freed_memory_tests
  jni/fake_jni.cpp
  jni/natives_freed_test.cpp
)
target_include_directories(jni_freed_memory_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src
                                                          ${JNI_INCLUDE_DIRS})
target_link_libraries(jni_freed_memory_tests PRIVATE kel_sdk_jni kel_sdk_companion OpenSSL::Crypto
                                                     GTest::gtest GTest::gtest_main)
sdk_warnings(jni_freed_memory_tests)
sdk_test_code(jni_freed_memory_tests)
gtest_discover_tests(jni_freed_memory_tests DISCOVERY_TIMEOUT 60)
