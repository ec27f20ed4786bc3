# Crypto++ serves one purpose here, Keccak-256 (src/codec/keccak256.cpp). Loading Debian's shared
# libcrypto++.so.8 cost half of our library's load time, and its load-time CPU probe replaced the
# JVM's SIGILL handler. So it is linked from Debian's static archive (position-independent code):
#  - sdk_crypto_pp: the archive, linked by sdk_core and so by everything that links sdk_core;
#  - sdk_keep_cryptopp_inside(target): for a shared library, the archive's symbols and the
#    Crypto++ template code instantiated in our objects stay out of the dynamic symbol table
#    (--exclude-libs and a version script), unused sections are dropped (--gc-sections), and the
#    archive's CPU-feature probe is not run at load time (cryptopp_no_probe.ld). Crypto++ probes
#    lazily where it needs a feature flag (every Has*() query checks g_x86DetectionDone first);
#    the Keccak code path asks for none.
pkg_check_modules(CRYPTOPP REQUIRED libcrypto++)
find_library(SDK_CRYPTOPP_ARCHIVE NAMES libcrypto++.a libcryptopp.a HINTS ${CRYPTOPP_LIBDIR})
if(NOT SDK_CRYPTOPP_ARCHIVE)
  message(FATAL_ERROR
          "Crypto++'s static archive libcrypto++.a not found (Debian package libcrypto++-dev)")
endif()
add_library(sdk_crypto_pp STATIC IMPORTED)
set_target_properties(sdk_crypto_pp PROPERTIES
  IMPORTED_LOCATION ${SDK_CRYPTOPP_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${CRYPTOPP_INCLUDE_DIRS}")
get_filename_component(SDK_CRYPTOPP_ARCHIVE_NAME ${SDK_CRYPTOPP_ARCHIVE} NAME)

configure_file(${CMAKE_CURRENT_LIST_DIR}/cryptopp_no_probe.ld.in
               ${CMAKE_BINARY_DIR}/cryptopp_no_probe.ld @ONLY)

function(sdk_keep_cryptopp_inside target)
  target_link_options(${target} PRIVATE
    -Wl,--exclude-libs,${SDK_CRYPTOPP_ARCHIVE_NAME}
    -Wl,--version-script=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cryptopp_hidden.map
    -Wl,--gc-sections
    -Wl,-T,${CMAKE_BINARY_DIR}/cryptopp_no_probe.ld)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cryptopp_hidden.map
               ${CMAKE_BINARY_DIR}/cryptopp_no_probe.ld)
endfunction()
