# GoogleTest built from the system's sources (Debian's libgtest-dev puts them in
# /usr/src/googletest) with the project's own compiler, for a target that has no GoogleTest of
# its own (a MinGW-w64 build for Windows): nothing is downloaded. Sets GTest_FOUND and the
# targets GTest::gtest and GTest::gtest_main that find_package(GTest) gives.
set(MAPDB_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(EXISTS ${MAPDB_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # Its sources are not ours to keep free of the project's warnings.
  add_subdirectory(${MAPDB_GTEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -w)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
  set(GTest_FOUND TRUE)
  message(STATUS "GoogleTest built from ${MAPDB_GTEST_SOURCE_DIR}")
endif()
