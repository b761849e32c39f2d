# Debian's build flags, as Debian builds its packages (dpkg-buildflags with every
# hardening feature): fortified C library functions (-D_FORTIFY_SOURCE=2), the stack
# protector, format-string checks, and relocations read-only and bound at start-up
# (-z relro -z now). The build type keeps deciding optimization and debug info (-O, -g
# are left out), and the paths in the debug info stay the build's own (the package
# carries none). Added to every target below the top folder.
find_program(MIREL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
            ${MIREL_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
  set(mirel_debian_${kind} ${flags})
endforeach()
add_compile_options(${mirel_debian_CPPFLAGS} ${mirel_debian_CXXFLAGS})
add_link_options(${mirel_debian_LDFLAGS})
message(STATUS "Debian build flags: ${mirel_debian_CPPFLAGS} ${mirel_debian_CXXFLAGS} ${mirel_debian_LDFLAGS}")
