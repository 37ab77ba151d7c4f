# Settings, status, error messages, the state machine and the control.
vantrel_test(updater_state_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_error_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_status_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_control_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_loop_test.cpp
  LINKS vantrel_updater)
