# What a 32-bit target needs for the same results and the same files as a 64-bit one:
# - on 32-bit x86, doubles and floats computed in SSE2 registers: the x87 default keeps
#   intermediates in 80 bits, so a 4-byte or 8-byte result could differ from its rounding
#   on every other CPU (long double, where the code asks for it, stays on the x87);
# - 64-bit file offsets, so that record positions beyond 2 GiB can be written.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
endif()
