# Compiles the capability tables (every *.json beside this file) into the host as the generated
# header capability_files.h; the host reads no permission file at run time.
# Include from the directory whose binary dir holds the target's "generated" include folder.
file(GLOB vt_capability_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.json)
list(SORT vt_capability_files)
set(vt_capability_header "// Generated at configure time from desktop/config/capabilities; do not edit.\n#pragma once\n#include <string_view>\n#include <utility>\n\nnamespace app_lib::capabilities {\ninline constexpr std::pair<std::string_view, std::string_view> kEmbeddedFiles[] = {\n")
foreach(vt_capability_file ${vt_capability_files})
  file(READ ${vt_capability_file} vt_capability_text)
  get_filename_component(vt_capability_name ${vt_capability_file} NAME)
  string(FIND "${vt_capability_text}" ")vtcap" vt_capability_clash)
  if(NOT vt_capability_clash EQUAL -1)
    message(FATAL_ERROR "${vt_capability_name} contains the text )vtcap, which ends the embedded string")
  endif()
  string(APPEND vt_capability_header "    {\"${vt_capability_name}\", R\"vtcap(${vt_capability_text})vtcap\"},\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vt_capability_file})
endforeach()
string(APPEND vt_capability_header "};\n}  // namespace app_lib::capabilities\n")

# Rewritten only when the text changed, so a re-configure does not rebuild the host.
set(vt_capability_out ${CMAKE_CURRENT_BINARY_DIR}/generated/capability_files.h)
set(vt_capability_old "")
if(EXISTS ${vt_capability_out})
  file(READ ${vt_capability_out} vt_capability_old)
endif()
if(NOT vt_capability_old STREQUAL vt_capability_header)
  file(WRITE ${vt_capability_out} "${vt_capability_header}")
endif()
