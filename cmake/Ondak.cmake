# ondak_library(NAME [SHARED] DEPS ...): one library per folder, built from
# every .cpp/.c in the folder, public include root at the repository top.
function(ondak_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# ondak_test(NAME DEPS ... [FILTER EXPR]): one GoogleTest executable from
# every test_*.cpp in the folder; each test case registers with CTest (only
# those EXPR selects, as --gtest_filter takes it, when FILTER is given).
function(ondak_test name)
  cmake_parse_arguments(ARG "" "FILTER" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ondak_test_support GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ONDAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ONDAK_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ONDAK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  include(GoogleTest)
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER "${ARG_FILTER}")
  endif()
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES LABELS unit)
  endif()
endfunction()

# ondak_script_tests(): one CTest test per scripts/*.script of the folder,
# each run through the host by tests/run_script_test.sh.
function(ondak_script_tests)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.script)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." folder "${folder}")
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME script.${folder}.${name}
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/run_script_test.sh $<TARGET_FILE:ondak-print-dialog>
              ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/bundles ${PROJECT_BINARY_DIR}/tests/plugin/bundles ${script})
    set_tests_properties(script.${folder}.${name} PROPERTIES LABELS "unit;script")
  endforeach()
endfunction()
