# Warning and sanitizer flags shared by every target of the native host.
add_library(vt_warnings INTERFACE)
target_compile_options(vt_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vt_warnings INTERFACE -Wshadow=local)
endif()
if(VT_WERROR)
  target_compile_options(vt_warnings INTERFACE -Werror)
  # GCC 12 reports std::string copies as overlapping at -O2 (a known false positive); keep it
  # visible without failing the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vt_warnings INTERFACE -Wno-error=restrict)
  endif()
endif()

# LLVM's linker where it is installed: the test suites link a dozen large executables, which
# take GNU ld several times as long.
option(VT_USE_LLD "Link with lld when the compiler accepts it" ON)
if(VT_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" VT_HAVE_LLD)
  if(VT_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# A unity build includes each source into a generated file, so GCC takes a source's own
# anonymous-namespace types for a header's and warns where a class of the source uses them.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vt_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(VT_SANITIZE_ADDRESS AND VT_SANITIZE_THREAD)
  message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot be combined")
endif()
if(VT_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
# Coverage for libFuzzer (clang only) on everything; the fuzz targets alone link its driver.
option(VT_FUZZ "Build the fuzz targets (clang, with VT_SANITIZE_ADDRESS)" OFF)
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT VT_SANITIZE_ADDRESS)
    message(FATAL_ERROR "VT_FUZZ needs clang and VT_SANITIZE_ADDRESS")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(VT_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
