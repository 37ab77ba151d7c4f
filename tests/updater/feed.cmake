# The feed backend: manifest, minisign, AppImage install, restart, and the
# backend against a loopback HTTPS feed with a certificate authority made at
# test time.
if(EXISTS /usr/bin/python3)
  set(feed_python /usr/bin/python3)
else()
  find_program(feed_python python3 REQUIRED)
endif()

vantrel_test(updater_feed_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/feed_manifest_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feed_minisign_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feed_install_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_update_test.cpp
  LINKS vantrel_updater PkgConfig::SODIUM)

# Forks and execs real processes.
vantrel_test(updater_feed_process_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/feed_restart_test.cpp
  LINKS vantrel_updater
  LABELS integration)

# The backend against the loopback HTTPS feed, alone and under the state machine.
vantrel_test(updater_feed_integration_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/feed_backend_test.cpp ${CMAKE_CURRENT_LIST_DIR}/feed_flow_test.cpp
  LINKS vantrel_updater PkgConfig::SODIUM
  LABELS integration TIMEOUT 300)
target_compile_definitions(updater_feed_integration_tests PRIVATE FEED_PYTHON="${feed_python}")
