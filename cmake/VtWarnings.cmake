# Warning and sanitizer flags shared by every target of the native host.
add_library(vt_warnings INTERFACE)
target_compile_options(vt_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-missing-field-initializers)
if(VT_WERROR)
  target_compile_options(vt_warnings INTERFACE -Werror)
  # GCC 12 reports std::string copies as overlapping at -O2 (a known false positive); keep it
  # visible without failing the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vt_warnings INTERFACE -Wno-error=restrict)
  endif()
endif()

if(VT_SANITIZE_ADDRESS AND VT_SANITIZE_THREAD)
  message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot be combined")
endif()
if(VT_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(VT_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
