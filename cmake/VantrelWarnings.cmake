# Warnings for our own targets; third-party headers come in as system includes.
add_library(vantrel_warnings INTERFACE)
target_compile_options(vantrel_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual -Wconversion
    -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Werror=return-type>)
if(VANTREL_WERROR)
  target_compile_options(vantrel_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

# One library per src/ folder: vantrel_library(<folder> LINKS ...) globs the
# folder's sources, so adding a file needs no edit here.
# A library's files compiled a few at a time: most of their cost is the Asio,
# Beast, GTK and JSON headers each one parses again. Small batches keep a
# one-file edit cheap and the cores busy; files that must stand alone say so
# with SKIP_UNITY_BUILD_INCLUSION.
option(VANTREL_UNITY_LIBRARIES "Compile each library's files in batches" ON)
set(VANTREL_UNITY_BATCH 8 CACHE STRING "Files per batch of a library (0: all at once)")

function(vantrel_library folder)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(target vantrel_${folder})
  if(NOT sources)
    # A folder that has only headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VANTREL_UNITY_LIBRARIES}
    UNITY_BUILD_BATCH_SIZE ${VANTREL_UNITY_BATCH})
  if(VANTREL_UNITY_LIBRARIES AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes the files a batch includes for headers, and so warns of every
    # coroutine frame that holds a type of the file's own.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE vantrel_warnings ${ARG_PRIVATE_LINKS})
endfunction()
