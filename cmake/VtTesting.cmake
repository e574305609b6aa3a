# vt_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <K=V...>])
# One GoogleTest executable, each test case registered with CTest under the given labels
# (unit, xvfb, keyring, media). Tests labelled xvfb are run by scripts/test under xvfb-run.
find_package(GTest REQUIRED)
include(GoogleTest)

# Called by the folders of suites: their own code is compiled at -Og when the build optimises.
# It is most of what the build compiles, the work the suites check runs in the libraries (which
# keep their level), and the sanitizer builds already run the suites unoptimised.
function(vt_suite_code_level)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
    add_compile_options(-Og)
  endif()
endfunction()

function(vt_add_gtest name)
  cmake_parse_arguments(VT "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT VT_LABELS)
    set(VT_LABELS unit)
  endif()
  add_executable(${name} ${VT_SOURCES})
  target_link_libraries(${name} PRIVATE ${VT_LIBS} GTest::gmock GTest::gtest_main vt_warnings)
  # Discovery takes one value per property (a list would spill into the next property, ENV
  # among them): the first label here, and a second pass over the discovered list, run when
  # CTest reads it, gives each test all of them.
  list(GET VT_LABELS 0 vt_first_label)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${vt_first_label}" ENVIRONMENT "${VT_ENV}"
    DISCOVERY_TIMEOUT 60)
  list(LENGTH VT_LABELS vt_label_count)
  if(vt_label_count GREATER 1)
    set(vt_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(CONFIGURE OUTPUT ${vt_labels_file} @ONLY CONTENT [=[
file(GLOB vt_lists "@CMAKE_CURRENT_BINARY_DIR@/@name@*_tests.cmake")
foreach(vt_list IN LISTS vt_lists)
  file(STRINGS "${vt_list}" vt_added REGEX "^add_test\\(")
  foreach(vt_line IN LISTS vt_added)
    string(REGEX REPLACE "^add_test\\(\\[=+\\[([^]]+)\\]=+\\].*" "\\1" vt_name "${vt_line}")
    set_tests_properties("${vt_name}" PROPERTIES LABELS "@VT_LABELS@")
  endforeach()
endforeach()
]=])
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${vt_labels_file})
  endif()
endfunction()
