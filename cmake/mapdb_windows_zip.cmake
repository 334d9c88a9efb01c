# The Windows programs as a zip (cpack -G ZIP): the four .exe files, the README, the licence
# and the manual pages as plain text with CR LF line ends, so they read in any editor there.
# A folder anywhere is the whole installation.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .
        COMPONENT mapdb)

find_program(MAPDB_GROFF groff)
if(MAPDB_GROFF)
  set(text_dir ${CMAKE_BINARY_DIR}/manual)
  file(MAKE_DIRECTORY ${text_dir})
  file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-9])
  set(texts)
  foreach(page IN LISTS man_pages)
    get_filename_component(name ${page} NAME)
    # The GDAL driver is not part of the Windows programs.
    if(name MATCHES "gdal")
      continue()
    endif()
    set(text ${text_dir}/${name}.txt)
    # Plain characters (no overstriking, no escape sequences), CR LF line ends.
    add_custom_command(OUTPUT ${text}
                       COMMAND sh -c "groff -T utf8 -mandoc -P -cbou \"$1\" | sed 's/$/\\r/' >\"$2\""
                               sh ${page} ${text}
                       DEPENDS ${page} VERBATIM)
    list(APPEND texts ${text})
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${texts})
  install(FILES ${texts} DESTINATION manual COMPONENT mapdb)
else()
  message(STATUS "groff not found: the zip has no manual pages (install groff-base)")
endif()

set(CPACK_PACKAGE_NAME mapdb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL mapdb)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
