# vt_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <K=V...>])
# One GoogleTest executable, each test case registered with CTest under the given labels
# (unit, xvfb, keyring, media). Tests labelled xvfb are run by scripts/test under xvfb-run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vt_add_gtest name)
  cmake_parse_arguments(VT "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT VT_LABELS)
    set(VT_LABELS unit)
  endif()
  add_executable(${name} ${VT_SOURCES})
  target_link_libraries(${name} PRIVATE ${VT_LIBS} GTest::gmock GTest::gtest_main vt_warnings)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${VT_LABELS}" ENVIRONMENT "${VT_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()
