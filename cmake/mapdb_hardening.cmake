# The hardening of Debian's packages: stack protection, read-only relocations bound at start,
# and the checked variants of the C library's string and memory functions. Those need the
# optimizer, so they are left out of unoptimized builds (and of the sanitizer builds, whose
# run-times check the same calls themselves).
option(MAPDB_HARDENING "Build with the hardening flags of Debian packages" ON)
if(MAPDB_HARDENING)
  add_compile_options(-fstack-protector-strong)
  if(WIN32)
    # The PE linker's forms: address randomization and no execution of data; the stack
    # protector's run-time (libssp) is linked in statically.
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
  else()
    add_link_options(-Wl,-z,relro,-z,now)
  endif()
  if(NOT MAPDB_SANITIZE)
    add_compile_options(
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()
