include(GoogleTest)

# A test binary's files compiled as one: they share the Asio, Beast and
# GoogleTest headers and most of their instantiations, which a fresh build
# (CI's, with no compiler cache) otherwise compiles once per file.
option(VANTREL_UNITY_TESTS "Compile each test binary's files as one" ON)

# Line tables are all a test binary's debug information needs (a failing
# test's backtrace names file and line); full information for these large
# files costs compile and link time on every fresh build. The libraries they
# test keep theirs.
set(VANTREL_TEST_DEBUG_OPTIONS $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)

# vantrel_test(<name> SOURCES ... LINKS ... [LABELS unit|integration|gui] [TIMEOUT s])
# One GoogleTest binary; each TEST becomes its own CTest entry, discovered
# when ctest runs so building stays cheap.
function(vantrel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS;PROPERTIES" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VANTREL_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main vantrel_warnings)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
  target_compile_definitions(${name} PRIVATE
    VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${name} PRIVATE ${VANTREL_TEST_DEBUG_OPTIONS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()
