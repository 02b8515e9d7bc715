# What ships: the version resources of the Windows programs, the install
# rules of the Linux programs (tavrel, tavrelsim and tavrelview, desktop
# entry, icons, manual pages, README) and the Debian package built from them
# with CPack. The Windows
# zip and installer are made by scripts/package.sh from the release build.

# The version as the banner shows it: 6.11r02.
string(LENGTH "${PROJECT_VERSION_MINOR}" minor_length)
set(TAVREL_BANNER_MINOR ${PROJECT_VERSION_MINOR})
if(minor_length LESS 2)
  set(TAVREL_BANNER_MINOR 0${PROJECT_VERSION_MINOR})
endif()
string(LENGTH "${PROJECT_VERSION_PATCH}" patch_length)
set(TAVREL_BANNER_PATCH ${PROJECT_VERSION_PATCH})
if(patch_length LESS 2)
  set(TAVREL_BANNER_PATCH 0${PROJECT_VERSION_PATCH})
endif()
set(TAVREL_BANNER_VERSION "${PROJECT_VERSION_MAJOR}.${TAVREL_BANNER_MINOR}r${TAVREL_BANNER_PATCH}")
set(TAVREL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

if(WIN32)
  enable_language(RC)
  # tavrel_version_resource(TARGET FILE DESCRIPTION)
  function(tavrel_version_resource target file description)
    set(TAVREL_RC_FILE ${file})
    get_filename_component(TAVREL_RC_NAME ${file} NAME_WE)
    set(TAVREL_RC_DESCRIPTION "${description}")
    set(TAVREL_ICON ${TAVREL_PACKAGING}/icons/tavrel.ico)
    configure_file(${TAVREL_PACKAGING}/windows/Version.rc.in ${CMAKE_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}.rc)
  endfunction()
  tavrel_version_resource(tavrel Tavrel.exe "Tavrel diagnostic terminal for Pondra weighing controllers")
  tavrel_version_resource(${TAVREL_SIM_TARGET} TavrelSim.exe "Tavrel's Pondra controller simulator")
  tavrel_version_resource(${TAVREL_VIEW_TARGET} TavrelView.exe "Tavrel's viewer of session recordings")
  return()
endif()

include(GNUInstallDirs)
install(TARGETS tavrel ${TAVREL_SIM_TARGET} ${TAVREL_VIEW_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAVREL_PACKAGING}/linux/tavrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${TAVREL_PACKAGING}/icons/tavrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tavrel.png)
endforeach()

# Manual pages and the Debian changelog compressed as Debian wants them
# (gzip -9n: no name, no time stamp, the same bytes every build).
find_program(TAVREL_GZIP gzip REQUIRED)
set(compressed)
foreach(page tavrel.1 tavrelsim.1 tavrelview.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${TAVREL_GZIP} -9n -c ${TAVREL_PACKAGING}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${TAVREL_PACKAGING}/man/${page} VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${TAVREL_GZIP} -9n -c ${TAVREL_PACKAGING}/linux/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${TAVREL_PACKAGING}/linux/changelog VERBATIM)
list(APPEND compressed ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(tavrel_compressed_docs ALL DEPENDS ${compressed})

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tavrel)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${TAVREL_PACKAGING}/linux/copyright DESTINATION ${docdir})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${docdir})

# The Debian package: tavrel_<version>_amd64.deb, its dependencies found by
# dpkg-shlibdeps from the libraries the programs really load.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brevant)
set(CPACK_PACKAGE_CONTACT "Tavrel maintainers <tavrel@brevant.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "diagnostic terminal for Pondra weighing controllers")
# CPack puts the summary first and indents these lines; an empty line
# separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tavrel opens the serial line of a Pondra weighing controller, shows what
the controller sends in a terminal window of its own, logs the received
bytes, receives screenshots, CSV and binary files, and runs echo, speed
and modbus tests on the line. tavrel --list shows the serial ports.

The package also holds tavrelsim, a controller simulator on a
pseudo-terminal, and tavrelview, which prints the recordings that
tavrel -r makes.")
# The window's font, which the libraries do not name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brevant.example/tavrel")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
