# Third-party libraries. All of them are real libraries found on the system
# (natively) or in the MinGW sysroot and the cached cross-built libcurl.

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# stb_image is header-only; Debian ships it in /usr/include/stb.
find_path(KIV_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(kiv_stb INTERFACE)
target_include_directories(kiv_stb SYSTEM INTERFACE ${KIV_STB_INCLUDE_DIR})

if(WIN32)
  if(DEFINED ENV{KIV_CACHE})
    set(kiv_cache_dir "$ENV{KIV_CACHE}")
  else()
    set(kiv_cache_dir "/var/cache/kiv-launcher")
  endif()
  # Each library's folder names its recipe: a tree configured before a recipe
  # changed looks for the libraries again rather than keep the old ones.
  foreach(found KIV_NGHTTP2_LIBRARY KIV_CURL_INCLUDE_DIR KIV_CURL_LIBRARY KIV_SODIUM_INCLUDE_DIR
          KIV_SODIUM_LIBRARY KIV_ZSTD_INCLUDE_DIR KIV_ZSTD_LIBRARY)
    unset(${found} CACHE)
  endforeach()
  # libcurl cross-built by scripts/build-curl-mingw.sh (static, Schannel), with
  # the static nghttp2 of scripts/build-nghttp2-mingw.sh for HTTP/2 and the
  # libzstd of scripts/build-zstd-mingw.sh for zstd-encoded answers.
  set(KIV_NGHTTP2_PREFIX "${kiv_cache_dir}/nghttp2-r3-${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH "cross-built nghttp2" FORCE)
  find_library(KIV_NGHTTP2_LIBRARY NAMES libnghttp2.a PATHS ${KIV_NGHTTP2_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KIV_NGHTTP2_LIBRARY)
    message(FATAL_ERROR "cross-built nghttp2 not found under KIV_NGHTTP2_PREFIX='${KIV_NGHTTP2_PREFIX}'; run scripts/setup.sh")
  endif()
  find_path(KIV_CURL_INCLUDE_DIR curl/curl.h PATHS ${KIV_CURL_PREFIX}/include NO_DEFAULT_PATH)
  find_library(KIV_CURL_LIBRARY NAMES libcurl.a curl PATHS ${KIV_CURL_PREFIX}/lib NO_DEFAULT_PATH)
  if(KIV_CURL_INCLUDE_DIR AND KIV_CURL_LIBRARY)
    add_library(kiv_curl INTERFACE)
    target_include_directories(kiv_curl SYSTEM INTERFACE ${KIV_CURL_INCLUDE_DIR})
    target_compile_definitions(kiv_curl INTERFACE CURL_STATICLIB)
    # kiv_zstd (below): the zstd content coding.
    target_link_libraries(kiv_curl INTERFACE ${KIV_CURL_LIBRARY} ${KIV_NGHTTP2_LIBRARY} kiv_zstd ZLIB::ZLIB ws2_32 crypt32 secur32 bcrypt advapi32 iphlpapi)
  else()
    message(FATAL_ERROR "cross-built libcurl not found under KIV_CURL_PREFIX='${KIV_CURL_PREFIX}'; run scripts/setup.sh")
  endif()
else()
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  add_library(kiv_curl INTERFACE)
  target_link_libraries(kiv_curl INTERFACE CURL::libcurl)
endif()

# libsodium (Ed25519, BLAKE2b, scrypt) for signed file lists.
if(WIN32)
  # Cross-built by scripts/build-sodium-mingw.sh (static), cached beside libcurl.
  set(KIV_SODIUM_PREFIX "${kiv_cache_dir}/sodium-r3-${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH "cross-built libsodium" FORCE)
  find_path(KIV_SODIUM_INCLUDE_DIR sodium.h PATHS ${KIV_SODIUM_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(KIV_SODIUM_LIBRARY NAMES libsodium.a PATHS ${KIV_SODIUM_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KIV_SODIUM_INCLUDE_DIR OR NOT KIV_SODIUM_LIBRARY)
    message(FATAL_ERROR "cross-built libsodium not found under KIV_SODIUM_PREFIX='${KIV_SODIUM_PREFIX}'; run scripts/setup.sh")
  endif()
  add_library(kiv_sodium INTERFACE)
  target_include_directories(kiv_sodium SYSTEM INTERFACE ${KIV_SODIUM_INCLUDE_DIR})
  target_compile_definitions(kiv_sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(kiv_sodium INTERFACE ${KIV_SODIUM_LIBRARY} advapi32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(kiv_sodium INTERFACE)
  target_link_libraries(kiv_sodium INTERFACE PkgConfig::SODIUM)
endif()

# libzstd for the binary patches of small updates (update/deltapatch.h) and,
# on Windows, libcurl's zstd content coding.
if(WIN32)
  # Cross-built by scripts/build-zstd-mingw.sh (static, library only), cached beside libsodium.
  set(KIV_ZSTD_PREFIX "${kiv_cache_dir}/zstd-r3-${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH "cross-built libzstd" FORCE)
  find_path(KIV_ZSTD_INCLUDE_DIR zstd.h PATHS ${KIV_ZSTD_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(KIV_ZSTD_LIBRARY NAMES libzstd.a PATHS ${KIV_ZSTD_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KIV_ZSTD_INCLUDE_DIR OR NOT KIV_ZSTD_LIBRARY)
    message(FATAL_ERROR "cross-built libzstd not found under KIV_ZSTD_PREFIX='${KIV_ZSTD_PREFIX}'; run scripts/setup.sh")
  endif()
  add_library(kiv_zstd INTERFACE)
  target_include_directories(kiv_zstd SYSTEM INTERFACE ${KIV_ZSTD_INCLUDE_DIR})
  target_link_libraries(kiv_zstd INTERFACE ${KIV_ZSTD_LIBRARY})
else()
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  add_library(kiv_zstd INTERFACE)
  target_link_libraries(kiv_zstd INTERFACE PkgConfig::ZSTD)
endif()

if(KIV_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # GoogleTest built from Debian's sources with the cross compiler.
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    add_library(kiv_gtest INTERFACE)
    target_link_libraries(kiv_gtest INTERFACE gtest gmock)
  else()
    find_package(GTest REQUIRED)
    add_library(kiv_gtest INTERFACE)
    target_link_libraries(kiv_gtest INTERFACE GTest::gtest GTest::gmock)
  endif()
endif()
