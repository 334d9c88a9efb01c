# What cmake --install puts in place, in two components, and the two Debian packages
# cpack -G DEB makes of them:
#   mapdb       the four programs, their man pages and completions (no GDAL);
#   mapdb-gdal  the MapDB driver in GDAL's own plugin folder (installed by gdal/).
# Each package carries the licence as a machine-readable copyright file and a Debian
# changelog, and its man pages compressed, as Debian's policy asks; mapdb also the README.
# Built twice, from any two folders, the packages are the same bytes.

# The Maintainer field: a packager's own DEBFULLNAME and DEBEMAIL when they are set (as for
# dch), else the project's name with an address to be replaced.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "The mapdb developers <mapdb-developers@example.org>")
endif()
set(MAPDB_PACKAGE_MAINTAINER "${maintainer_default}"
    CACHE STRING "The Maintainer of the Debian packages, as \"Name <address>\"")
set(MAPDB_DEBIAN_RELEASE 1 CACHE STRING "The Debian revision of the packages")
set(MAPDB_DEBIAN_VERSION "${PROJECT_VERSION}-${MAPDB_DEBIAN_RELEASE}")

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_dir}/man)

# gzip -n leaves the name and time out of the file: the same text gives the same bytes.
function(mapdb_gzip source compressed)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${source} ${compressed}
                     DEPENDS ${source} VERBATIM)
endfunction()

# The copyright file: the licence text indented, its empty lines as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " MAPDB_LICENSE_TEXT " ${license}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${package_dir}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${package_dir}/changelog @ONLY)

# The packages are reproducible: every file in them is dated by the changelog's last entry, as
# dpkg-buildpackage dates them, unless SOURCE_DATE_EPOCH is set when cpack runs.
file(STRINGS ${package_dir}/changelog changelog_dates REGEX "^ -- .*  ")
list(GET changelog_dates 0 changelog_date)
string(REGEX REPLACE "^ -- .*  " "" changelog_date "${changelog_date}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE MAPDB_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0 OR NOT MAPDB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cmake/debian/changelog.in: cannot read the date \"${changelog_date}\"")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/cpack_options.cmake.in
               ${package_dir}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${package_dir}/cpack_options.cmake)
# The compiler's name and version in every binary's .comment section is no part of the program
# (lintian notes it): it is removed from the staged files before they are packed.
set(MAPDB_OBJCOPY "${CMAKE_OBJCOPY}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/remove_comment_sections.cmake.in
               ${package_dir}/remove_comment_sections.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${package_dir}/remove_comment_sections.cmake)
mapdb_gzip(${package_dir}/changelog ${package_dir}/changelog.Debian.gz)
set(package_files ${package_dir}/changelog.Debian.gz)

set(components mapdb)
if(TARGET ogr_MapDB)
  list(APPEND components gdal)
endif()
foreach(component IN LISTS components)
  set(name mapdb)
  if(component STREQUAL gdal)
    set(name mapdb-gdal)
  endif()
  install(FILES ${package_dir}/copyright ${package_dir}/changelog.Debian.gz
          DESTINATION ${doc_dir}/${name} COMPONENT ${component})
  if(component STREQUAL mapdb)
    install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${doc_dir}/${name}
            COMPONENT ${component})
  endif()
  # The packages are not uploads to Debian's archive: there is no bug asking for them that
  # their first changelog entry could close.
  file(WRITE ${package_dir}/${name}.lintian-overrides "${name}: initial-upload-closes-no-bugs\n")
  install(FILES ${package_dir}/${name}.lintian-overrides RENAME ${name}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
endforeach()

# Every page in man/; a page about the GDAL driver goes with the plugin.
file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-9])
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
  set(component mapdb)
  if(name MATCHES "gdal")
    if(NOT TARGET ogr_MapDB)
      continue()
    endif()
    set(component gdal)
  endif()
  mapdb_gzip(${page} ${package_dir}/man/${name}.gz)
  list(APPEND package_files ${package_dir}/man/${name}.gz)
  install(FILES ${package_dir}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_files})

file(GLOB completions CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/completion/*)
install(FILES ${completions} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        COMPONENT mapdb)

set(CPACK_PACKAGE_NAME mapdb)
# Each package's description below begins with its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_VENDOR "The mapdb developers")
set(CPACK_PACKAGE_CONTACT "${MAPDB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MAPDB_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE mapdb)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The run-time dependencies are read from the binaries by dpkg-shlibdeps (package dpkg-dev):
# the C and C++ libraries and ncursesw for the programs, the libgdal built against for the
# plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build packages for its target's architecture.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

set(CPACK_DEBIAN_MAPDB_PACKAGE_NAME mapdb)
# The completions are loaded by bash-completion; the programs work without it.
set(CPACK_DEBIAN_MAPDB_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_MAPDB_DESCRIPTION "build map data bases from text files of surveyed points
geomapdb and xymapdb lead an operator through a dialogue that turns text
files of surveyed points into a map data base (NAME.NDX and NAME.LSF):
geographic points in degrees, minutes and seconds on a map sheet, or planar
X and Y. mapdbpoints checks a point file before it is built, and mapdbdump
reads a data base back, checks it, and writes it as text, CSV, GeoJSON or
SVG.")
set(CPACK_DEBIAN_GDAL_PACKAGE_NAME mapdb-gdal)
set(CPACK_DEBIAN_GDAL_PACKAGE_DEPENDS "mapdb (= ${MAPDB_DEBIAN_VERSION})")
set(CPACK_DEBIAN_GDAL_DESCRIPTION "MapDB driver for GDAL/OGR: map data bases in GIS tools
A GDAL vector driver named MapDB that reads and writes the map data bases of
geomapdb and xymapdb (NAME.NDX and NAME.LSF): ogrinfo, ogr2ogr and QGIS
open them as a layer of points and the sheet's outline. It is installed in
GDAL's own plugin folder, so GDAL loads it without GDAL_DRIVER_PATH.")
include(CPack)
