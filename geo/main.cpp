// geomapdb: builds a map data base from point files of degrees, minutes and seconds.

#include "geo/geographic_builder.h"
#include "services/program_end.h"

int main() {
  mapdb::program_main("GEOMAPDB", [](mapdb::Services& services) {
    mapdb::GeographicBuilder builder(services);
    builder.run();
  });
}
