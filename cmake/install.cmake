# What `cmake --install <build> --prefix <dir>` puts in <dir>:
#   lib/                 libkel_sdk_jni_v0.1.0.so and, beside it, the companion libkel_sdk_v0.1.0.so
#                        (the JNI library's RUNPATH is $ORIGIN, so it finds the companion there)
#   share/java/          kel_sdk_jni.jar (com.example.jni.sig and com.example.jni.private.key)
#   include/kel_sdk/     the public headers, laid out as in src/ so that with
#                        -I<dir>/include/kel_sdk a caller writes #include "sig/sig.h",
#                        #include "proto/transaction.pb.h" or #include "kel_sdk.h" (the companion)
#
# Public headers are those of src/codec, src/sig and src/envelop that declare the exported interface
# or that such a header includes (codec/ownership.h, from envelop/Envelop.h), less the internal
# ones: every *_internal.h and *_impl.h, the JSON-RPC engine (rpc_engine.h), the OpenSSL sequences
# shared with the companion (evp_helpers.h) and the JNI glue's UTF-16 conversion (utf16.h); then the
# generated protobuf headers of every schema, the JNI header of com.example.jni.sig, the JNI
# library's hex helpers (jni/hex_text.h) and the companion's header. scripts/check-installed.sh
# compiles all of them together from an installed tree, so a public header that includes an
# internal one fails the test command.
include(GNUInstallDirs)

install(TARGETS kel_sdk_jni kel_sdk_companion
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(SDK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kel_sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/codec ${PROJECT_SOURCE_DIR}/src/sig
                  ${PROJECT_SOURCE_DIR}/src/envelop
        DESTINATION ${SDK_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "*_internal.h" EXCLUDE
        PATTERN "*_impl.h" EXCLUDE
        PATTERN "rpc_engine.h" EXCLUDE
        PATTERN "evp_helpers.h" EXCLUDE
        PATTERN "utf16.h" EXCLUDE)

# One generated header per schema listed in src/proto/CMakeLists.txt.
get_target_property(_sdk_proto_sources sdk_proto SOURCES)
set(_sdk_proto_headers "")
foreach(src IN LISTS _sdk_proto_sources)
  if(src MATCHES "\\.proto$")
    get_filename_component(name "${src}" NAME_WE)
    list(APPEND _sdk_proto_headers ${CMAKE_BINARY_DIR}/src/proto/${name}.pb.h)
  endif()
endforeach()
install(FILES ${_sdk_proto_headers} DESTINATION ${SDK_INSTALL_INCLUDEDIR}/proto)

install(FILES ${PROJECT_SOURCE_DIR}/src/jni/com_example_jni_sig.h
              ${PROJECT_SOURCE_DIR}/src/jni/hex_text.h
        DESTINATION ${SDK_INSTALL_INCLUDEDIR}/jni)
install(FILES ${PROJECT_SOURCE_DIR}/companion/kel_sdk.h DESTINATION ${SDK_INSTALL_INCLUDEDIR})

if(SDK_JAVA)
  install(FILES ${CMAKE_BINARY_DIR}/kel_sdk_jni.jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
endif()
