# A test binary's files compiled as one: they share the Asio, Beast and
# GoogleTest headers and most of their instantiations, which a fresh build
# (CI's, with no compiler cache) otherwise compiles once per file.
option(VANTREL_UNITY_TESTS "Compile each test binary's files as one" ON)

# Line tables are all a test binary's debug information needs (a failing
# test's backtrace names file and line); full information for these large
# files costs compile and link time on every fresh build, so they keep to line
# tables even when VANTREL_DEBUG_INFO gives the program and its libraries all.
set(VANTREL_TEST_DEBUG_OPTIONS $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)

# The native tests of one `./dev test` start when its build ends, inside the
# same ctest run as the web tests: so their list must be whole before anything
# is built. Each TEST and TEST_F is read from the sources when CMake runs and
# becomes its own CTest entry; a TEST_P is one entry over all its rows.
# tools/dev/check_test_lists.py, run as dev.native_test_lists, holds the list
# to what the binaries say they hold.
function(vantrel_add_gtests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LABELS;PROPERTIES" ${ARGN})
  set(filters)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    file(READ "${source}" contents)
    string(REGEX MATCHALL "(^|\n)(TEST|TEST_F|TEST_P)\\([ \t\r\n]*[A-Za-z_0-9]+[ \t\r\n]*,[ \t\r\n]*[A-Za-z_0-9]+[ \t\r\n]*\\)"
      hits "${contents}")
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE "^\n?(TEST|TEST_F|TEST_P)\\([ \t\r\n]*([A-Za-z_0-9]+)[ \t\r\n]*,[ \t\r\n]*([A-Za-z_0-9]+).*"
        "\\1;\\2.\\3" parts "${hit}")
      list(GET parts 0 kind)
      list(GET parts 1 test)
      set(filter "${test}")
      if(kind STREQUAL "TEST_P")
        set(filter "*/${test}/*")
      endif()
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter} --gtest_also_run_disabled_tests)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
      if(test MATCHES "(^|\\.)DISABLED_")
        set_tests_properties(${test} PROPERTIES DISABLED TRUE)
      endif()
      list(APPEND filters "${filter}")
    endforeach()
  endforeach()
  list(JOIN filters "\n" filters)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/gtest-lists/${name}.txt"
    CONTENT "$<TARGET_FILE:${name}>\n${filters}\n")
endfunction()

# The longest native tests start first on a fresh build (after a run ctest
# orders by the times it measured): seconds in a run on a busy six cores.
set(VANTREL_NATIVE_TEST_COSTS gui.webkit_default_refuses=66 gui.close_without_tray=40 gui.links=38
  fuzz.body=33 fuzz.request_path=33 fuzz.minisign=33 fuzz.manifest=32 gui.page_died=31
  gui.prompt_keys=31 gui.launches_together=27)

# Deferred to the end of each folder of native tests (every folder under
# tests/ but web): its tests need the native build, so in `./dev test` they
# start once dev.native_build (tests/dev) has seen that build end.
# A folder of desktop tests passes "native_programs": its tests need only the
# programs of vantrel_desktop_programs, which the build makes first.
function(vantrel_tests_need_native_build)
  set(fixture native_build)
  if(ARGC GREATER 0)
    set(fixture ${ARGV0})
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests dev.native_build dev.native_programs dev.web_build)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED ${fixture})
  endif()
  foreach(cost IN LISTS VANTREL_NATIVE_TEST_COSTS)
    string(REPLACE "=" ";" cost "${cost}")
    list(GET cost 0 test)
    list(GET cost 1 seconds)
    if(test IN_LIST tests)
      set_property(TEST ${test} PROPERTY COST ${seconds})
    endif()
  endforeach()
endfunction()

# vantrel_test(<name> SOURCES ... LINKS ... [LABELS unit|integration|gui] [TIMEOUT s])
# One GoogleTest binary; each TEST becomes its own CTest entry.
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
  vantrel_add_gtests(${name} SOURCES ${ARG_SOURCES} LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT}
    PROPERTIES ${ARG_PROPERTIES})
endfunction()
