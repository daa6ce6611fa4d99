# Debian's hardening flags for the optimised builds, which are the ones packaged: fortified
# libc calls, strong stack protection, format checks, a read-only relocation table bound at
# start-up, and position-independent executables. The flags are asked of dpkg-buildflags, as
# a Debian build would have them, without its optimisation and debug flags (the build type
# chooses those); where dpkg-buildflags is missing, the same list as Debian 12 gives.
# Left out of the sanitizer and fuzzing builds (fortified calls hide what the sanitizers see)
# and of builds without optimisation, where _FORTIFY_SOURCE does nothing but warn.
option(KORVANE_HARDEN "Debian's hardening flags in optimised builds" ON)

set(optimised_types Release RelWithDebInfo MinSizeRel)
if(NOT KORVANE_HARDEN OR KORVANE_SANITIZE OR KORVANE_FUZZ OR EMSCRIPTEN
   OR NOT CMAKE_BUILD_TYPE IN_LIST optimised_types)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(hardening_CPPFLAGS -D_FORTIFY_SOURCE=2)
set(hardening_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env
        "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all optimize=-lto"
        "DEB_CXXFLAGS_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(NOT failed)
      separate_arguments(hardening_${kind} UNIX_COMMAND "${flags}")
    endif()
  endforeach()
endif()
add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
add_link_options(${hardening_LDFLAGS})

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening: ${hardening_CPPFLAGS} ${hardening_CXXFLAGS} ${hardening_LDFLAGS} PIE")
