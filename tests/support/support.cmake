# What the tests, the benchmarks and the fuzz targets share, built once for all of
# them (included by tests/, bench/ and fuzz/, whichever comes first defines it):
#   brask_test_paths     where the checkout and the build tree are (support/test_paths.h),
#                        from one generated source instead of every compile line, so a
#                        checkout at another path still hits the compiler cache
#   brask_test_fixtures  files and directories made for a test (support/temp_dir.h,
#                        support/audio_fixtures.h); no test framework in it
if(TARGET brask_test_paths)
  return()
endif()

set(BRASK_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(BRASK_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(generated ${CMAKE_BINARY_DIR}/generated/tests)
file(GENERATE OUTPUT ${generated}/test_paths.cpp CONTENT
  "// Generated from tests/support/support.cmake.
#include \"support/test_paths.h\"

const char* braskSourceDir() { return \"${CMAKE_SOURCE_DIR}\"; }
const char* braskBinaryDir() { return \"${CMAKE_BINARY_DIR}\"; }
const char* braskTracktool() { return \"$<TARGET_FILE:tracktool>\"; }
const char* braskLeakCheckOptions() { return \"suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0\"; }
")
add_library(brask_test_paths STATIC ${generated}/test_paths.cpp)
target_include_directories(brask_test_paths PUBLIC ${BRASK_TESTS_DIR})
target_link_libraries(brask_test_paths PRIVATE brask_warnings)

add_library(brask_test_fixtures STATIC
  ${BRASK_TEST_SUPPORT_DIR}/audio_fixtures.cpp
  ${BRASK_TEST_SUPPORT_DIR}/temp_dir.cpp)
target_include_directories(brask_test_fixtures PUBLIC ${BRASK_TESTS_DIR})
target_link_libraries(brask_test_fixtures PUBLIC brask_test_paths PRIVATE PkgConfig::SNDFILE brask_warnings)

# The benchmarks' count of heap allocations (bench/support/allocation_count.h): it
# replaces the global operator new, so it is linked as an object, never left out.
add_library(brask_allocation_count OBJECT ${PROJECT_SOURCE_DIR}/bench/support/allocation_count.cpp)
target_include_directories(brask_allocation_count PUBLIC ${PROJECT_SOURCE_DIR}/bench/support)
target_link_libraries(brask_allocation_count PRIVATE brask_warnings)
