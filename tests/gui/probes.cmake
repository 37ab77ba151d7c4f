# vantrel_gui_probe(<name> <display> <scenario>): the shell with the probe page
# web/e2e/probe/<name> (built with the web toolchain) in place of the app, and
# the gui test scenario that reads what the page reports.
function(vantrel_gui_probe name display scenario)
  set(dist "${CMAKE_CURRENT_BINARY_DIR}/probe-${name}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/web/e2e/probe/${name}/*" "${CMAKE_SOURCE_DIR}/web/src/*.ts" "${CMAKE_SOURCE_DIR}/web/src/*.tsx")
  add_custom_command(
    OUTPUT "${dist}/index.html"
    COMMAND ${VANTREL_NODE22} "${CMAKE_SOURCE_DIR}/web/e2e/probe/build.mjs" ${name} "${dist}"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/web"
    DEPENDS ${sources} "${CMAKE_SOURCE_DIR}/web/e2e/probe/build.mjs"
    COMMENT "Building the ${name} probe page"
    VERBATIM)
  set(fixture vantrel-desktop-${name}-fixture)
  add_executable(${fixture} "${CMAKE_SOURCE_DIR}/src/main.cpp")
  vantrel_embed_assets(${fixture} DIST "${dist}" SYMBOL embedded_asset_table QUALITY 5)
  target_link_libraries(${fixture} PRIVATE vantrel_app vantrel_warnings)
  add_test(NAME gui.${scenario}
    COMMAND ${XVFB_RUN} -a -n ${display} -s "-screen 0 1600x1000x24 -nolisten tcp"
            ${DBUS_RUN_SESSION} -- /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/shell_gui_test.py" ${scenario})
  set_tests_properties(gui.${scenario} PROPERTIES
    LABELS gui
    TIMEOUT 300
    ENVIRONMENT "VANTREL_DESKTOP_PROBE=$<TARGET_FILE:${fixture}>;VANTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR};VANTREL_NODE22=${VANTREL_NODE22};VANTREL_GUI_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/artifacts")
endfunction()
