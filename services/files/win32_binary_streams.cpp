// Linked into every Windows program: standard input, output and error carry their bytes
// unchanged, as on other systems, so the same input gives the same output bytes (the C
// library would otherwise put a CR before every LF written and take CRs out of what is read).

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace {

struct BinaryStreams {
  BinaryStreams() {
    for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  }
};

const BinaryStreams binary_streams;

}  // namespace
