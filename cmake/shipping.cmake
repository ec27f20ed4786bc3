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
