# MIREL_DEBIAN_BUILDFLAGS: build with Debian's hardening flags, as a Debian package of the
# editor is built: dpkg-buildflags with every hardening feature (stack protector, format
# checks, _FORTIFY_SOURCE, read-only relocations bound at start-up). The default preset,
# which the Debian package is made from, turns it on; the sanitizer and fuzzing builds
# leave it off (_FORTIFY_SOURCE and the sanitizers' own checks do not mix, and their
# Debug builds do not optimise).
#
# Optimisation and debug information stay the build type's (-O2 -g of RelWithDebInfo).
# The file path features of dpkg-buildflags are left out: they write this checkout's
# path into every compile command, so checkouts would no longer share the compiler cache.
option(MIREL_DEBIAN_BUILDFLAGS "Build with Debian's hardening flags (dpkg-buildflags)" OFF)

if(MIREL_DEBIAN_BUILDFLAGS)
  if(NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
    message(FATAL_ERROR "MIREL_DEBIAN_BUILDFLAGS needs an optimised build type (_FORTIFY_SOURCE), "
                        "not '${CMAKE_BUILD_TYPE}'")
  endif()
  find_program(MIREL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT MIREL_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "MIREL_DEBIAN_BUILDFLAGS: dpkg-buildflags not found (Debian's dpkg-dev: run scripts/setup)")
  endif()
  set(mirel_debian_flags)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
              ${MIREL_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?)$")
    list(JOIN flags " " mirel_debian_${kind})
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${mirel_debian_CPPFLAGS} ${mirel_debian_CXXFLAGS}")
  foreach(linker EXE SHARED MODULE)
    string(APPEND CMAKE_${linker}_LINKER_FLAGS " ${mirel_debian_LDFLAGS}")
  endforeach()
  message(STATUS "Debian build flags: ${mirel_debian_CPPFLAGS} ${mirel_debian_CXXFLAGS} | ${mirel_debian_LDFLAGS}")
endif()
