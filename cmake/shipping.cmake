# No path of the build machine in what we build. The source folder is cut from every file name the
# compiler records, in __FILE__ (so a debug line of tx_sign.cpp begins "debug:[src/sig/tx_sign.cpp:"
# and the line number follows) as in the debug information; so is the build folder from the
# protobuf code generated into it ("src/proto/sign.pb.cc"), and the build folder itself, the
# compilation folder of the debug information, reads ".". Each folder is mapped as given and with
# its symbolic links resolved (the compiler's working folder is the resolved one). The build folder
# may lie inside the source folder: gcc applies the last map that matches and clang the longest,
# so its maps come after.
file(REAL_PATH "${PROJECT_SOURCE_DIR}" _sdk_source_real)
file(REAL_PATH "${CMAKE_BINARY_DIR}" _sdk_binary_real)
set(_sdk_source_dirs "${PROJECT_SOURCE_DIR}" "${_sdk_source_real}")
set(_sdk_binary_dirs "${CMAKE_BINARY_DIR}" "${_sdk_binary_real}")
list(REMOVE_DUPLICATES _sdk_source_dirs)
list(REMOVE_DUPLICATES _sdk_binary_dirs)
foreach(dir IN LISTS _sdk_source_dirs)
  add_compile_options(-ffile-prefix-map=${dir}/=)
endforeach()
foreach(dir IN LISTS _sdk_binary_dirs)
  add_compile_options(-fdebug-prefix-map=${dir}=.)
endforeach()
foreach(dir IN LISTS _sdk_binary_dirs)
  add_compile_options(-ffile-prefix-map=${dir}/=)
endforeach()

# sdk_shipped_library(target [RUNPATH_ORIGIN]): link flags of a library we ship.
#
# Immediate binding (-z now) with full RELRO (-z relro): every symbol is resolved at load time and
# the GOT is made read-only afterwards. With lazy binding the dynamic linker resolves a function on
# its first call and saves the vector registers on the stack while doing so; a seed was found in
# such a save area after sha256_hash and GetPkeyBySeed.
#
# RUNPATH_ORIGIN: the library finds the libraries it needs beside itself ($ORIGIN) and nowhere
# else. The build tree gets the same RUNPATH as the installed file (no absolute build folder that a
# copied library would search first, and no empty entry, which makes the loader search the current
# directory), so what ctest checks is what is installed. Without it the library has no RUNPATH.
function(sdk_shipped_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUNPATH_ORIGIN" "" "")
  target_link_options(${target} PRIVATE -Wl,-z,now -Wl,-z,relro)
  if(arg_RUNPATH_ORIGIN)
    set(runpath "$ORIGIN")
  else()
    set(runpath "")
  endif()
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${runpath}"
    INSTALL_RPATH_USE_LINK_PATH OFF)
endfunction()
