# What `cmake --install` lays out under its prefix (with DESTDIR when given):
# the program in bin/, its desktop entry, icons and AppStream data under
# share/, and the resource directory lib/<product>/, where the program looks
# for a shipped engine (engine/vantrel.mjs, placed there by the packaging of
# the engine, which is not part of this repository). The `deb` target makes a
# Debian package of that tree (packaging/build-deb.sh.in).

file(READ "${CMAKE_SOURCE_DIR}/config/app.json" app_json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/config/app.json")
foreach(key productName version identifier packageName releaseDate license)
  string(JSON VANTREL_CFG_${key} GET "${app_json}" ${key})
endforeach()
string(JSON VANTREL_CFG_maintainer_name GET "${app_json}" maintainer name)
string(JSON VANTREL_CFG_maintainer_email GET "${app_json}" maintainer email)
if(NOT VANTREL_CFG_releaseDate MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "releaseDate in config/app.json is a date (YYYY-MM-DD): '${VANTREL_CFG_releaseDate}'")
endif()
string(SUBSTRING "${VANTREL_CFG_releaseDate}" 0 4 VANTREL_COPYRIGHT_YEAR)

set(VANTREL_PROGRAM vantrel-desktop)
# GDK names the windows' class after the program's file name, as GLib read it
# before the program named itself by the identifier, with its first letter in
# upper case ("Vantrel-desktop"; the desktop test reads it off a window).
string(SUBSTRING "${VANTREL_PROGRAM}" 0 1 first)
string(SUBSTRING "${VANTREL_PROGRAM}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(VANTREL_WM_CLASS "${first}${rest}")

set(packaging "${CMAKE_BINARY_DIR}/packaging")
set(id "${VANTREL_CFG_identifier}")
configure_file("${CMAKE_SOURCE_DIR}/packaging/desktop-entry.desktop.in" "${packaging}/${id}.desktop" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/metainfo.xml.in" "${packaging}/${id}.metainfo.xml" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/copyright.in" "${packaging}/copyright" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/build-deb.sh.in" "${packaging}/build-deb.sh"
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)

# Fixed folder names rather than GNUInstallDirs: the program finds its
# resource directory as ../lib/<product> beside bin/, whatever the platform's
# library folder is called.
install(TARGETS ${VANTREL_PROGRAM} RUNTIME DESTINATION bin)
install(FILES "${packaging}/${id}.desktop" DESTINATION share/applications)
install(FILES "${packaging}/${id}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${packaging}/copyright" DESTINATION share/doc/${VANTREL_CFG_packageName})
# The icon set's pictures by their pixel size (128x128@2x is 256 pixels).
foreach(icon IN ITEMS "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES "${CMAKE_SOURCE_DIR}/config/icons/${file}"
          DESTINATION share/icons/hicolor/${size}/apps RENAME ${id}.png)
endforeach()
install(DIRECTORY DESTINATION lib/${VANTREL_CFG_productName})

add_custom_target(deb
  COMMAND "${packaging}/build-deb.sh" "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}"
  DEPENDS ${VANTREL_PROGRAM}
  COMMENT "Making the Debian package"
  VERBATIM USES_TERMINAL)
