# Windows (x86-64) console programs cross-built with Debian's MinGW-w64, the POSIX threading
# variant (the tests start threads). Everything is linked statically, so the .exe files run
# from any folder with no run-time libraries beside them. With Wine on this machine, the test
# programs run under it (MAPDB_WINE names another launcher, such as a wrapper that sets a
# Wine prefix of its own).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# binmode.o: files the C and C++ libraries open carry their bytes unchanged, as on other
# systems (no CR put before each LF written, none taken out when read); the programs set
# their standard streams so themselves (services/files/win32_binary_streams.cpp).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ /usr/${mingw_triplet}/lib/binmode.o")

set(MAPDB_WINE "" CACHE FILEPATH "The launcher of the Windows programs on this machine")
if(NOT MAPDB_WINE)
  find_program(MAPDB_WINE_PROGRAM NAMES wine wine64)
  if(MAPDB_WINE_PROGRAM)
    set(MAPDB_WINE ${MAPDB_WINE_PROGRAM})
  endif()
endif()
if(MAPDB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MAPDB_WINE})
endif()
set(CMAKE_INSTALL_BINDIR . CACHE PATH "Where the programs go: the top of the zip")
