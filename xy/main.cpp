// xymapdb: builds a map data base from point files of identifier, X and Y.

#include "builder/program_arguments.h"
#include "services/services.h"
#include "xy/planar_builder.h"

namespace {

const char* const kUsage =
    "Usage: xymapdb [--help | --version]\n"
    "Builds a map data base, NAME.NDX and NAME.LSF, from point files of three numbers per\n"
    "point: identifier, X and Y, stored as 4-byte reals. The name, title, corners and point\n"
    "files are asked for in a dialogue on the terminal, or read line by line when standard\n"
    "input or output is not a terminal. Check a point file first with: mapdbpoints --xy FILE\n"
    "\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n";

}  // namespace

// The return value of builder_main becomes the exit status. The builder is made inside the
// callback because it needs the Services that builder_main hands over.
int main(int argc, char** argv) {
  return mapdb::builder_main(argc, argv, "xymapdb", kUsage, "XYMAPDB ",
                             [](mapdb::Services& services) {
                               // The builder keeps to the callback's scope, so it is gone before
                               // control returns to builder_main. PlanarBuilder inherits run and
                               // supplies the setup_database and read_point overrides.
                               mapdb::PlanarBuilder builder(services);
                               builder.run();
                             });
}
