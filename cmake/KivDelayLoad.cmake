# Windows: DLLs that are not among Windows' known DLLs are imported with delay.
#
# A normal import of such a DLL is resolved by the loader before main() runs,
# looking in the executable's own folder first: a setup program started from
# the Downloads folder would load a bcrypt.dll or comctl32.dll that a web page
# left there (and run it elevated). Delay-loaded, the DLL is loaded at the first
# call of one of its functions, by which time main() has limited the search to
# the system folder (platform/dllsearch.h).
#
# For every DLL below an import library with the same name is made from the
# MinGW one with `dlltool --output-delaylib` and put in a folder searched before
# the system's, so that every `-l<name>` of the build (our libraries, libcurl's
# dependencies) binds to the delay-loaded form. scripts/check-pe.sh fails on an
# executable that imports one of them the normal way.
if(NOT WIN32)
  return()
endif()

set(KIV_DELAY_LOADED bcrypt comctl32 crypt32 dbghelp iphlpapi msimg32 rstrtmgr secur32 wintrust)
set(KIV_DELAY_DIR ${CMAKE_BINARY_DIR}/delayload)
file(MAKE_DIRECTORY ${KIV_DELAY_DIR})
if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
  message(FATAL_ERROR "dlltool and nm of the MinGW toolchain are needed for the delay-loaded imports")
endif()

foreach(lib ${KIV_DELAY_LOADED})
  find_library(KIV_IMPORT_LIB_${lib} NAMES lib${lib}.a REQUIRED)
  set(implib ${KIV_IMPORT_LIB_${lib}})
  set(out ${KIV_DELAY_DIR}/lib${lib}.a)
  if(EXISTS ${out} AND NOT ${implib} IS_NEWER_THAN ${out} AND NOT ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${out})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_DLLTOOL} --identify ${implib} OUTPUT_VARIABLE dll
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_NM} --defined-only ${implib} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  # The functions of the DLL: a call thunk (T) with its import pointer (I,
  # __imp_). Data exports have no thunk and cannot be delay-loaded; nothing
  # here uses one (the link would then fail rather than import normally).
  string(REGEX MATCHALL "[^\n]* I __imp_[^\n]*" pointers "${symbols}")
  string(REGEX REPLACE "[^;]* I __imp_" "" pointers "${pointers}")
  string(REGEX MATCHALL "[^\n]* T [^\n]*" thunks "${symbols}")
  string(REGEX REPLACE "[^;]* T " "" thunks "${thunks}")
  set(exports "")
  foreach(thunk ${thunks})
    list(FIND pointers "${thunk}" found)
    if(found EQUAL -1)
      continue()
    endif()
    # 32-bit: C names carry a leading underscore, stdcall ones an @size
    # suffix, which --kill-at drops from the imported name.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(REGEX REPLACE "^_" "" thunk "${thunk}")
    endif()
    string(APPEND exports "  ${thunk}\n")
  endforeach()
  if(exports STREQUAL "")
    message(FATAL_ERROR "no functions found in ${implib}")
  endif()
  file(WRITE ${KIV_DELAY_DIR}/${lib}.def "LIBRARY \"${dll}\"\nEXPORTS\n${exports}")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --kill-at --def ${KIV_DELAY_DIR}/${lib}.def --dllname ${dll}
                          --output-delaylib lib${lib}.a
                  WORKING_DIRECTORY ${KIV_DELAY_DIR} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

link_directories(BEFORE ${KIV_DELAY_DIR})
# The helper that loads a delay-loaded DLL at its first call (MinGW's
# __delayLoadHelper2), after every library that may need it.
string(APPEND CMAKE_C_STANDARD_LIBRARIES " -ldelayimp")
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -ldelayimp")
