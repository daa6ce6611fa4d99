# Writes the Debian changelog of the package from NEWS.md: one entry per release heading
# "## VERSION (YYYY-MM-DD)", its "- " items as the entry's "  * " items. Run at build time:
#   cmake -DNEWS=NEWS.md -DOUTPUT=changelog.Debian -DMAINTAINER="Name <address>"
#         -DREVISION=1 -P debian_changelog.cmake
file(STRINGS ${NEWS} lines)
set(out "")
set(open_entry FALSE)
set(footer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    # The date in the changelog's own form, "Thu, 31 Dec 2026 00:00:00 +0000".
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 00:00:00 UTC"
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot read the date of ${version} in ${NEWS}")
    endif()
    if(open_entry)
      string(APPEND out "\n${footer}\n\n")
    endif()
    string(APPEND out "korvane (${version}-${REVISION}) unstable; urgency=medium\n\n")
    set(footer " -- ${MAINTAINER}  ${date}")
    set(open_entry TRUE)
  elseif(open_entry AND line MATCHES "^- (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(open_entry AND line MATCHES "^  (.*)$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT open_entry)
  message(FATAL_ERROR "${NEWS} has no release heading")
endif()
string(APPEND out "\n${footer}\n")
file(WRITE ${OUTPUT} "${out}")
