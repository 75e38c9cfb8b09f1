# Installing both programs with their manual pages, and the Debian package;
# on Windows, a ZIP of the two programs with the README and the manual pages
# as text.
if(WIN32)
  include(cmake/packaging_windows.cmake)
  return()
endif()

include(GNUInstallDirs)

# The editor exists only where the terminfo backend is built.
if(TARGET varnidex)
  install(TARGETS varnidex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(varnidex_pages varnidex)
endif()
install(TARGETS varnidex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
list(APPEND varnidex_pages varnidex-cli)

# Manual pages are installed compressed, as Debian keeps them.
find_program(VARNIDEX_GZIP gzip REQUIRED)
foreach(page IN LISTS varnidex_pages)
  set(source ${PROJECT_SOURCE_DIR}/docs/${page}.1)
  set(packed ${PROJECT_BINARY_DIR}/docs/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
    COMMAND ${VARNIDEX_GZIP} -9nc ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  list(APPEND varnidex_packed_pages ${packed})
endforeach()
add_custom_target(varnidex_man_pages ALL DEPENDS ${varnidex_packed_pages})
install(FILES ${varnidex_packed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnidex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and scripting tool for the varnidex.hst game settings file")
set(CPACK_PACKAGE_DESCRIPTION "varnidex is a full-screen terminal editor for varnidex.hst, \
the 174-byte settings file of an add-on to a turn-based space-strategy game. varnidex-cli \
shows, checks, compares and changes the same file from scripts, with the editor's limits.")
set(CPACK_PACKAGE_CONTACT "Varnidex developers <varnidex@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
