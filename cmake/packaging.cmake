# Installing both programs with their manual pages, the bash completion of
# varnidex-cli, the copyright and the changelog, and the Debian package; on
# Windows, a ZIP of the two programs with the README, the licence and the
# manual pages as text.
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
# A stripped install (the package's) also drops the compilers' .comment
# section, which only names them.
find_program(VARNIDEX_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
install(CODE "set(varnidex_objcopy ${VARNIDEX_OBJCOPY})
              set(varnidex_bindir ${CMAKE_INSTALL_BINDIR})")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program varnidex varnidex-cli)
      set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${varnidex_bindir}/${program}")
      if(EXISTS "${file}")
        execute_process(COMMAND ${varnidex_objcopy} --remove-section=.comment "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()]])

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

set(generated ${PROJECT_BINARY_DIR}/packaging)

# The bash completion, as varnidex-cli writes it, where bash-completion looks
# for it on the first Tab after the command's name.
if(NOT CMAKE_CROSSCOMPILING)
  add_custom_command(OUTPUT ${generated}/varnidex-cli
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND varnidex-cli --bash-completion > ${generated}/varnidex-cli
    DEPENDS varnidex-cli VERBATIM)
  add_custom_target(varnidex_completion ALL DEPENDS ${generated}/varnidex-cli)
  install(FILES ${generated}/varnidex-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

set(varnidex_maintainer "Varnidex developers <varnidex@example.org>")

# The copyright file in Debian's machine-readable format, from LICENSE: its
# copyright line and its text after that line, as the paragraph of the
# licence (Debian names the MIT licence Expat).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" licence_text "${licence}")
string(STRIP "${licence_text}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright_holders "${VARNIDEX_COPYRIGHT}")
file(WRITE ${generated}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Varnidex
Upstream-Contact: ${varnidex_maintainer}

Files: *
Copyright: ${copyright_holders}
License: Expat
 ${licence_text}
")
install(FILES ${generated}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog, made from CHANGELOG.md; the build fails when its newest
# entry is not this version.
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${generated}/changelog -DPACKAGE=varnidex -DVERSION=${PROJECT_VERSION}
          -DMAINTAINER=${varnidex_maintainer} -P ${PROJECT_SOURCE_DIR}/cmake/changelog.cmake
  COMMAND ${VARNIDEX_GZIP} -9nf ${generated}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/changelog.cmake VERBATIM)
add_custom_target(varnidex_changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Lintian's informational tags that the package keeps, each with its reason
# as the comment above it in the package's override file.
file(WRITE ${generated}/lintian-overrides
"# Page 2's heading \"interupt\" is the screen's own spelling, which hosts know.
varnidex: spelling-error-in-binary interupt interrupt [usr/bin/*]
")
install(FILES ${generated}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME varnidex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnidex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and scripting tool for the varnidex.hst game settings file")
# Lines of at most 80 columns; an empty line stands between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "\
varnidex is a full-screen terminal editor for varnidex.hst, the 174-byte
settings file of an add-on to a turn-based space-strategy game. Game hosts
use it to switch the add-on's features on and off and to tune their numbers:
stargates, fighter missions and skills, ramscoops and sunscoops, novae, the
mineral reformation and fusion interrupt devices, the beam weapon, torpedoes
built in space and cruise missiles, several of them once per race.

varnidex-cli shows, checks, compares and changes the same file from scripts,
with the editor's names and limits; bash completes its commands and setting
names.")
set(CPACK_PACKAGE_CONTACT "${varnidex_maintainer}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A tool for game hosts, not a game.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
