# mapdb_program(<program> LIBRARY <library> SOURCES <file>... [LINKS <item>...])
#
# A program of the project: everything but its entry main.cpp is the static library <library>,
# which the tests drive; <program> is main.cpp linked with it, installed with the others.
# LINKS go to the library as target_link_libraries takes them (PUBLIC unless a PRIVATE or
# INTERFACE among them says otherwise).
function(mapdb_program program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY" "SOURCES;LINKS")
  if(NOT arg_LIBRARY OR NOT arg_SOURCES)
    message(FATAL_ERROR "mapdb_program(${program}) needs a LIBRARY and its SOURCES")
  endif()
  add_library(${arg_LIBRARY} STATIC ${arg_SOURCES})
  target_link_libraries(${arg_LIBRARY} PUBLIC ${arg_LINKS})
  add_executable(${program} main.cpp)
  if(WIN32)
    target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/services/files/win32_binary_streams.cpp)
  endif()
  target_link_libraries(${program} PRIVATE ${arg_LIBRARY})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT mapdb)
endfunction()
