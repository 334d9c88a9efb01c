# Link-time optimization of the optimized builds: the point reading, the arithmetic and the
# record writing live in libraries of their own, and their calls for every point are inlined
# across them only at link time. Where the tool chain cannot do it, the build goes on without.
option(MAPDB_LTO "Optimize across the libraries at link time (optimized builds)" ON)
if(MAPDB_LTO AND NOT MAPDB_SANITIZE AND NOT MAPDB_FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT mapdb_lto_supported OUTPUT mapdb_lto_output LANGUAGES CXX)
  if(mapdb_lto_supported)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
    # GCC 12 sees std::string's copies, inlined across units, as reading past a literal or
    # writing beyond the largest object (false positives of these two warnings, which the
    # compile step never gives).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_link_options(
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-stringop-overread;-Wno-stringop-overflow>")
    endif()
  else()
    message(STATUS "Link-time optimization not supported here: built without it")
  endif()
endif()
