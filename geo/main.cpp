// geomapdb: builds a map data base from point files of degrees, minutes and seconds.

#include "builder/program_arguments.h"
#include "geo/geographic_builder.h"
#include "services/services.h"

namespace {

// The line layout told here is the one geo/point_line.h fixes in its columns; a change there needs
// this text changed as well.
const char* const kUsage =
    "Usage: geomapdb [--help | --version]\n"
    "Builds a map data base, NAME.NDX and NAME.LSF, from point files of fixed-column lines:\n"
    "a five-digit identifier, then latitude and longitude in degrees, minutes, seconds and\n"
    "hemisphere letter. The name, title, map sheet and point files are asked for in a\n"
    "dialogue on the terminal, or read line by line when standard input or output is not a\n"
    "terminal. Check a point file first with: mapdbpoints --geo FILE\n"
    "\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n";

}  // namespace

// The builder is made inside the callback because it needs the Services that builder_main hands
// over, and it is destroyed when the callback returns, before that reference can go stale. What
// builder_main returns becomes the exit status.
int main(int argc, char** argv) {
  return mapdb::builder_main(argc, argv, "geomapdb", kUsage, "GEOMAPDB",
                             [](mapdb::Services& services) {
                               mapdb::GeographicBuilder builder(services);
                               builder.run();
                             });
}
