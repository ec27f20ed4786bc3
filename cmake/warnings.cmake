# Warnings are errors on our own sources; generated protobuf code is built without this.
function(sdk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(NOT SDK_FUZZ)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
