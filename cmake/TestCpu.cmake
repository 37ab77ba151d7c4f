# Read by ctest (a TEST_INCLUDE_FILES entry) before the tests of the build
# folder: with VANTREL_TEST_CPU_DIR set, every test runs under
# bench/suite/cpu.py, which writes its processor time there. Unset, the
# tests run as they are.
if(DEFINED ENV{VANTREL_TEST_CPU_DIR} AND NOT COMMAND _vantrel_cpu_add_test)
  function(_vantrel_cpu_add_test)
  endfunction()
  get_filename_component(_vantrel_cpu_script "${CMAKE_CURRENT_LIST_DIR}/../bench/suite/cpu.py" ABSOLUTE)
  function(add_test name)
    # Each argument bracket-quoted, so one holding a semicolon stays one.
    set(code "_add_test([==[${name}]==] /usr/bin/python3 [==[${_vantrel_cpu_script}]==] run")
    string(APPEND code " [==[$ENV{VANTREL_TEST_CPU_DIR}/${name}.json]==] --")
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 1 ${last})
      string(APPEND code " [==[${ARGV${i}}]==]")
    endforeach()
    cmake_language(EVAL CODE "${code})")
  endfunction()
endif()
