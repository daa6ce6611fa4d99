# What `cmake --install` puts where (DESTDIR works as usual), and the Debian package that
# `cpack -G DEB` builds from the same tree:
#   bin/korvane, bin/korvane-render
#   share/man/man1/korvane.1, korvane-render.1   (generated from the --help records)
#   share/korvane/korvane.txt                     (korvane's default program)
#   share/korvane/examples/*.txt
#   share/doc/korvane/manual.md, README.md
# Left out of the browser build, which stops before this file.
include(GNUInstallDirs)

install(TARGETS korvane korvane-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KORVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/korvane.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane/examples FILES_MATCHING PATTERN "*.txt")
install(FILES ${CMAKE_SOURCE_DIR}/docs/manual.md ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "interpreter of Korvane, a two-dimensional programming language with graphics")
set(CPACK_PACKAGE_DESCRIPTION
  "A Korvane program is a text file whose characters form a grid of one-character\
 instructions, walked by an instruction pointer that draws into a pixel canvas. korvane runs\
 a program in an SDL window with an Escape menu, a memory editor and debug overlays;\
 korvane-render runs one without a window and saves its pictures and animations.")
set(CPACK_PACKAGE_CONTACT "Korvane developers <korvane@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
# The libraries' packages (SDL 1.2, libpng, giflib, the C++ runtime), read from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
