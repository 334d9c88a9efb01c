// xymapdb: builds a map data base from point files of identifier, X and Y.

#include "services/program_end.h"
#include "xy/planar_builder.h"

int main() {
  mapdb::program_main("XYMAPDB ", [](mapdb::Services& services) {
    mapdb::PlanarBuilder builder(services);
    builder.run();
  });
}
