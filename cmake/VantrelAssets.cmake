# vantrel_embed_assets(<target> DIST <dir> SYMBOL <c identifier> [QUALITY n])
# Adds the packed table of <dir> to <target> as `const AssetTable& SYMBOL()`.
# Repacks only when the web build rewrote its index.html (it rewrites all).
function(vantrel_embed_assets target)
  cmake_parse_arguments(ARG "" "DIST;SYMBOL;QUALITY" "" ${ARGN})
  if(NOT ARG_QUALITY)
    set(ARG_QUALITY 11)
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}")
  # The folder may still be on its way (./dev run builds the web application
  # beside the libraries): the glob is checked again at every build, and
  # index.html is named so a build without it stops at this step.
  if(NOT EXISTS "${ARG_DIST}/index.html")
    message(STATUS "No built web application in ${ARG_DIST} yet (./dev build makes it)")
  endif()
  file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS "${ARG_DIST}/*")
  add_custom_command(
    OUTPUT "${out}/index.cpp" "${out}/blob.S" "${out}/blob.bin"
    COMMAND vantrel_asset_pack "${ARG_DIST}" "${out}" "${ARG_SYMBOL}" ${ARG_QUALITY}
    DEPENDS vantrel_asset_pack "${ARG_DIST}/index.html" ${dist_files}
    COMMENT "Packing ${ARG_DIST} into ${ARG_SYMBOL}"
    VERBATIM)
  set_source_files_properties("${out}/blob.S" PROPERTIES OBJECT_DEPENDS "${out}/blob.bin")
  target_sources(${target} PRIVATE "${out}/index.cpp" "${out}/blob.S")
endfunction()
