# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files before it makes the Debian
# package: the two steps of Debian's own packaging tools that CPack does not do as they do.
#
# - Stripping (dh_strip): CPACK_STRIP_FILES has taken the debug info out already; the
#   .comment and .note sections (compiler versions) go too.
# - Depends (dh_shlibdeps): the packages of the libraries that the programs and plug-ins
#   link, from dpkg-shlibdeps, appended to CPACK_DEBIAN_PACKAGE_DEPENDS. CPack's own
#   CPACK_DEBIAN_PACKAGE_SHLIBDEPS would find the same, but it also writes postinst and
#   postrm scripts that run ldconfig whenever a shared library lies anywhere under
#   /usr/lib. The plug-ins in /usr/lib/mirel-editor are private (the editor opens them by
#   path), so ldconfig has nothing to do with them, and the package needs no maintainer
#   scripts at all.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(MIREL_STRIP strip REQUIRED)
find_program(MIREL_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elf_files)
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_files "${file}")
  endif()
endforeach()
if(NOT elf_files)
  message(FATAL_ERROR "deb_pre_build: no program or library in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

foreach(file IN LISTS elf_files)
  execute_process(COMMAND ${MIREL_STRIP} --remove-section=.comment --remove-section=.note "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# dpkg-shlibdeps reads debian/control where it runs (an empty one will do) and finds the
# package a binary belongs to by the DEBIAN folder above it.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian" "${CPACK_TEMPORARY_DIRECTORY}/DEBIAN")
file(WRITE "${work}/debian/control" "")
execute_process(
  COMMAND ${MIREL_DPKG_SHLIBDEPS} -O ${elf_files}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${CPACK_TEMPORARY_DIRECTORY}/DEBIAN")
if(NOT status EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "deb_pre_build: dpkg-shlibdeps failed (${status}): ${errors}")
endif()
if(errors)
  message(STATUS "deb_pre_build: dpkg-shlibdeps says: ${errors}")
endif()
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
