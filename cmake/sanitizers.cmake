# Sanitizer builds instrument every target of the tree, so a report anywhere fails the run.
if(SDK_SANITIZE AND SDK_TSAN)
  message(FATAL_ERROR "SDK_SANITIZE and SDK_TSAN cannot be combined")
endif()
if(SDK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(SDK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(SDK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SDK_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for libFuzzer everywhere; the fuzzer driver itself is linked into the fuzz targets only.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# sdk_no_undefined(target): the shared library must name every library it needs, so a missing
# link fails when it is built rather than when it is loaded (-Wl,--no-undefined). Clang links its
# sanitizer runtimes into executables only: an instrumented shared library leaves the __asan_*,
# __ubsan_* and coverage hooks to the executable that loads it, so in a clang tree with a sanitizer
# or libFuzzer instrumentation the check is left out. gcc links its shared sanitizer runtimes into
# the library itself and keeps the check.
function(sdk_no_undefined target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (SDK_SANITIZE OR SDK_TSAN OR SDK_FUZZ))
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
