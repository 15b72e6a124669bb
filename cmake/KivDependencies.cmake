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
  # libcurl cross-built by scripts/build-curl-mingw.sh (static, Schannel).
  find_path(KIV_CURL_INCLUDE_DIR curl/curl.h PATHS ${KIV_CURL_PREFIX}/include NO_DEFAULT_PATH)
  find_library(KIV_CURL_LIBRARY NAMES libcurl.a curl PATHS ${KIV_CURL_PREFIX}/lib NO_DEFAULT_PATH)
  if(KIV_CURL_INCLUDE_DIR AND KIV_CURL_LIBRARY)
    add_library(kiv_curl INTERFACE)
    target_include_directories(kiv_curl SYSTEM INTERFACE ${KIV_CURL_INCLUDE_DIR})
    target_compile_definitions(kiv_curl INTERFACE CURL_STATICLIB)
    target_link_libraries(kiv_curl INTERFACE ${KIV_CURL_LIBRARY} ZLIB::ZLIB ws2_32 crypt32 secur32 bcrypt advapi32 iphlpapi)
  else()
    message(FATAL_ERROR "cross-built libcurl not found under KIV_CURL_PREFIX='${KIV_CURL_PREFIX}'; run scripts/setup.sh")
  endif()
else()
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  add_library(kiv_curl INTERFACE)
  target_link_libraries(kiv_curl INTERFACE CURL::libcurl)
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
