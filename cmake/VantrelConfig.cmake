# Reads config/app.json and the update build settings into generated sources
# of the context library. A malformed update key fails the configure step.

file(READ "${CMAKE_SOURCE_DIR}/config/app.json" VANTREL_APP_JSON)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/config/app.json")
foreach(key productName version identifier packageName description)
  string(JSON VANTREL_CFG_${key} GET "${VANTREL_APP_JSON}" ${key})
endforeach()
string(JSON VANTREL_CFG_endpoint_path GET "${VANTREL_APP_JSON}" updater endpointPath)
string(JSON VANTREL_CFG_install_mode GET "${VANTREL_APP_JSON}" updater windows installMode)
string(JSON VANTREL_CFG_require_signed GET "${VANTREL_APP_JSON}" updater requireSignedVersion)
if(VANTREL_CFG_require_signed)
  set(VANTREL_CFG_require_signed true)
else()
  set(VANTREL_CFG_require_signed false)
endif()
string(JSON n_icons LENGTH "${VANTREL_APP_JSON}" bundle icon)
set(VANTREL_CFG_icons "")
math(EXPR last "${n_icons} - 1")
foreach(i RANGE ${last})
  string(JSON icon GET "${VANTREL_APP_JSON}" bundle icon ${i})
  string(APPEND VANTREL_CFG_icons "\"${icon}\"sv, ")
endforeach()
string(JSON VANTREL_CFG_external_bin GET "${VANTREL_APP_JSON}" bundle externalBin 0)

set(VANTREL_CFG_endpoints "")
if(NOT VANTREL_UPDATE_HOST STREQUAL "")
  if(NOT VANTREL_UPDATE_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "VANTREL_UPDATE_HOST must be a host name, optionally with a port: '${VANTREL_UPDATE_HOST}'")
  endif()
  set(VANTREL_CFG_endpoints "https://${VANTREL_UPDATE_HOST}${VANTREL_CFG_endpoint_path}")
endif()

if(NOT VANTREL_UPDATE_PUBKEY STREQUAL "")
  string(LENGTH "${VANTREL_UPDATE_PUBKEY}" key_len)
  if(NOT key_len EQUAL 152 OR NOT VANTREL_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "VANTREL_UPDATE_PUBKEY must be 152 characters of Base64 (a minisign public-key file)")
  endif()
  execute_process(
    COMMAND sh -c "printf '%s' \"$0\" | base64 -d" "${VANTREL_UPDATE_PUBKEY}"
    OUTPUT_VARIABLE key_file RESULT_VARIABLE key_rc ERROR_QUIET)
  if(NOT key_rc EQUAL 0 OR NOT key_file MATCHES "^untrusted comment: [^\n]*[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]\n[A-Za-z0-9+/]+=*\n$")
    message(FATAL_ERROR "VANTREL_UPDATE_PUBKEY does not decode to a minisign public-key file")
  endif()
  string(REGEX REPLACE "^[^\n]*\n([^\n]*)\n$" "\\1" key_line "${key_file}")
  string(LENGTH "${key_line}" key_line_len)
  execute_process(
    COMMAND sh -c "printf '%s' \"$0\" | base64 -d | head -c 2" "${key_line}"
    OUTPUT_VARIABLE key_algo RESULT_VARIABLE algo_rc ERROR_QUIET)
  if(NOT key_line_len EQUAL 56 OR NOT key_algo STREQUAL "Ed")
    message(FATAL_ERROR "VANTREL_UPDATE_PUBKEY holds no Ed25519 minisign key")
  endif()
endif()

configure_file("${CMAKE_SOURCE_DIR}/src/context/build_config.cpp.in"
               "${CMAKE_BINARY_DIR}/generated/build_config.cpp" @ONLY)

file(READ "${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba" icon_hex HEX)
string(LENGTH "${icon_hex}" icon_hex_len)
if(NOT icon_hex_len EQUAL 8192)
  message(FATAL_ERROR "config/icons/32x32.rgba must hold 32x32 RGBA pixels (4096 bytes)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," VANTREL_ICON_BYTES "${icon_hex}")
configure_file("${CMAKE_SOURCE_DIR}/src/context/window_icon.cpp.in"
               "${CMAKE_BINARY_DIR}/generated/window_icon.cpp" @ONLY)
