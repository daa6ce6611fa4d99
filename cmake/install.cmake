# What `cmake --install` puts where (DESTDIR works as usual), and the Debian package that
# `cpack -G DEB` builds from the same tree:
#   bin/korvane, bin/korvane-render                 (stripped in the package)
#   share/man/man1/korvane.1.gz, korvane-render.1.gz (from the --help records, at install
#                                                    time, naming the installed paths)
#   share/man/man7/korvane.7.gz                     (the programmer's manual)
#   share/korvane/korvane.txt                       (korvane's default program)
#   share/korvane/examples/*.txt
#   share/korvane/playground.html                   (when KORVANE_PLAYGROUND_PAGE names it)
#   share/doc/korvane/README, manual.md, copyright, changelog.gz, changelog.Debian.gz
#   share/applications/korvane.desktop, share/icons/hicolor/256x256/apps/korvane.png
#   share/bash-completion/completions/korvane, korvane-render
# Left out of the browser build, which stops before this file.
include(GNUInstallDirs)

set(KORVANE_PLAYGROUND_PAGE "" CACHE FILEPATH
  "The playground as one self-contained HTML file, installed as share/korvane/playground.html")
# The package's revision: a new package of the same release counts it up.
set(KORVANE_DEBIAN_REVISION 1)
set(KORVANE_MAINTAINER "Korvane developers <korvane@users.noreply.github.com>")

install(TARGETS korvane korvane-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, which Debian strips.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program korvane korvane-render)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    endforeach()
  endif()
")
install(FILES ${CMAKE_SOURCE_DIR}/korvane.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane/examples FILES_MATCHING PATTERN "*.txt")
if(KORVANE_PLAYGROUND_PAGE)
  install(FILES ${KORVANE_PLAYGROUND_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane
    RENAME playground.html)
endif()
install(FILES ${CMAKE_BINARY_DIR}/doc/manual.md ${CMAKE_SOURCE_DIR}/dist/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/korvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/doc/korvane.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_SOURCE_DIR}/dist/completion/korvane
  ${CMAKE_SOURCE_DIR}/dist/completion/korvane-render
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The pages that name installed paths, and the compressed changelogs, are written when
# installing, under the prefix installed to (cpack's included).
install(CODE "
  set(KORVANE_MAKE_MAN_PAGE \"$<TARGET_FILE:make_man_page>\")
  set(KORVANE_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(KORVANE_STAGE \"${CMAKE_BINARY_DIR}/install-pages\")
  set(KORVANE_LANGUAGE_PAGE \"${CMAKE_BINARY_DIR}/doc/korvane.7\")
  set(KORVANE_RELEASE_DATE \"${KORVANE_RELEASE_DATE}\")
  set(KORVANE_DEBIAN_REVISION \"${KORVANE_DEBIAN_REVISION}\")
  set(KORVANE_MAINTAINER \"${KORVANE_MAINTAINER}\")
  set(KORVANE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(KORVANE_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(KORVANE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(KORVANE_PLAYGROUND \"${KORVANE_PLAYGROUND_PAGE}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/install_pages.cmake\")
")

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVANE_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "interpreter of Korvane, a two-dimensional programming language with graphics")
# Lines of at most 80 characters, as Debian's description format asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A Korvane program is a text file whose characters form a grid of one-character
instructions, walked by an instruction pointer that draws into a pixel canvas.
.
korvane runs a program in an SDL window with an Escape menu, a memory editor
and debug overlays; korvane-render runs one without a window and saves its
pictures and animations.")
set(CPACK_PACKAGE_CONTACT "${KORVANE_MAINTAINER}")
# Installed with DESTDIR under the prefix /usr: the install code above writes paths from
# CMAKE_INSTALL_PREFIX, which must be /usr, not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The libraries' packages (SDL 1.2, libpng, giflib, the C++ runtime), read from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
