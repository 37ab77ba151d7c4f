# cmake -DSOURCE_DIR=... -DOUT=... -DTARGET=... -P BuildInfo.cmake
# Rewrites OUT only when the commit changes, so a no-change build stays a
# no-op. The build time honours SOURCE_DATE_EPOCH.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR commit STREQUAL "")
  set(commit "0000000000")
endif()
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old MATCHES "commit = \"${commit}\"" AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
  endif()
endif()
string(TIMESTAMP built_at "%Y-%m-%dT%H:%M:%SZ" UTC)
file(WRITE "${OUT}.tmp" "// Generated at build time. Do not edit.
#include \"context/application_context.hpp\"

namespace vantrel {

BuildInfo build_info() {
  static constexpr std::string_view commit = \"${commit}\";
  static constexpr std::string_view built_at = \"${built_at}\";
  static constexpr std::string_view target = \"${TARGET}\";
  return {commit, built_at, target};
}

}  // namespace vantrel
")
file(RENAME "${OUT}.tmp" "${OUT}")
