# Run by `cmake --install` (see install.cmake): writes the manual pages, the users' README and
# the compressed changelogs for the prefix being installed to, and installs them with the
# language's page korvane(7), written at build time. Compressed
# with gzip -n, which leaves out the name and time, so the same tree gives the same files.
if(IS_ABSOLUTE "${KORVANE_DATADIR}")
  set(data "${KORVANE_DATADIR}")
else()
  set(data "${CMAKE_INSTALL_PREFIX}/${KORVANE_DATADIR}")
endif()
if(IS_ABSOLUTE "${KORVANE_DOCDIR}")
  set(doc "${KORVANE_DOCDIR}")
else()
  set(doc "${CMAKE_INSTALL_PREFIX}/${KORVANE_DOCDIR}")
endif()
# A folder of its own for each install: the tests install and package the same tree at once.
get_filename_component(stage_parent "${KORVANE_STAGE}" DIRECTORY)
file(MAKE_DIRECTORY "${stage_parent}")
execute_process(COMMAND mktemp -d "${KORVANE_STAGE}-XXXXXX" OUTPUT_VARIABLE stage
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot make a folder beside ${KORVANE_STAGE}")
endif()

function(korvane_gzip source target)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${target}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

set(pages "")
foreach(command korvane korvane-render)
  set(page "${stage}/${command}.1")
  execute_process(COMMAND "${KORVANE_MAKE_MAN_PAGE}" ${command} "${page}"
    "${KORVANE_RELEASE_DATE}" "${data}" "${doc}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "make_man_page could not write ${page}")
  endif()
  korvane_gzip("${page}" "${page}.gz")
  list(APPEND pages "${page}.gz")
endforeach()

korvane_gzip("${KORVANE_LANGUAGE_PAGE}" "${stage}/korvane.7.gz")

set(DATADIR "${data}")
set(DOCDIR "${doc}")
if(KORVANE_PLAYGROUND)
  set(PLAYGROUND "
The playground, the interpreter in a web page with an editor and a debugger,
is one file that opens in any current browser, with no server and no network:

  ${data}/korvane/playground.html
")
else()
  set(PLAYGROUND "")
endif()
configure_file("${KORVANE_SOURCE_DIR}/dist/README.in" "${stage}/README" @ONLY)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DNEWS=${KORVANE_SOURCE_DIR}/NEWS.md"
  "-DOUTPUT=${stage}/changelog.Debian" "-DMAINTAINER=${KORVANE_MAINTAINER}"
  "-DREVISION=${KORVANE_DEBIAN_REVISION}"
  -P "${KORVANE_SOURCE_DIR}/cmake/debian_changelog.cmake" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the Debian changelog could not be written from NEWS.md")
endif()
korvane_gzip("${stage}/changelog.Debian" "${stage}/changelog.Debian.gz")
korvane_gzip("${KORVANE_SOURCE_DIR}/NEWS.md" "${stage}/changelog.gz")

file(INSTALL ${pages} DESTINATION "${CMAKE_INSTALL_PREFIX}/${KORVANE_MANDIR}/man1")
file(INSTALL "${stage}/korvane.7.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KORVANE_MANDIR}/man7")
file(INSTALL "${stage}/README" "${stage}/changelog.gz"
  "${stage}/changelog.Debian.gz" DESTINATION "${doc}")
file(REMOVE_RECURSE "${stage}")
