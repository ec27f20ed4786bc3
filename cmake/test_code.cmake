# sdk_test_code(target): marks a target as test code (unit tests, native JNI tests, fuzz harnesses
# and their replay driver). In optimised trees its own sources are compiled at -O0, while the
# library under test (sdk_core, kel_sdk_jni) keeps the tree's optimisation: the test code is mostly
# tables and assertion macros, and compiles two to three times faster unoptimised
# (rpc_records_test.cpp: 60 s at -O2 -g, 25 s at -O0 -g). Debug and sanitizer trees are at -O0
# already; a fuzzing tree keeps the configured flags so the harnesses run at full speed.
function(sdk_test_code target)
  if(NOT SDK_FUZZ)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  endif()
endfunction()
