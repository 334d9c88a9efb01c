#include "builder/map_builder.h"

#include <cmath>
#include <optional>

#include "builder/naming.h"
#include "mapdb/file_real.h"
#include "services/errors/runtime_error.h"
#include "services/input/text_input.h"
#include "services/input/text_services.h"
#include "services/services.h"

namespace mapdb {
namespace {

const EntryForm kOneReal4{ItemKind::Real4};

}  // namespace

void check_encodable(double value) {
  if (!is_encodable(value)) raise_runtime_error(err::kOverflow);
}

MapBuilder::MapBuilder(Services& services, MapVariant variant)
    : services_(services), fill_(services, variant) {
  // The operator may leave the program waiting for good: what was written is on disk, or its
  // failure reported, before any question is shown.
  services_.console.set_before_prompt([this] { fill_.checkpoint(); });
}

MapBuilder::~MapBuilder() {
  services_.console.set_before_prompt({});
}

bool MapBuilder::open_named_database() {
  DatabaseName names;
  for (;;) {
    enter_database_name(services_, names);
    if (names.name.empty()) return false;
    if (check_database_exists(services_, names)) break;
  }
  fill_.open(names);
  return true;
}

std::string MapBuilder::ask_title() {
  return services_.console.prompted_text("ENTER TITLE OF MAP: ");
}

void MapBuilder::run() {
  Console& console = services_.console;
  console.set_colors(15, 1);
  console.set_width(80);
  try {
    run_passes();
  } catch (...) {
    // A record write that fails on the way out was asked for before this failure happened.
    if (std::optional<RuntimeError> earlier = fill_.finish_after_failure()) throw *earlier;
    throw;
  }
}

void MapBuilder::run_passes() {
  for (;;) {
    setup_database();
    convert_point_file();
    std::string reply = upper_text(services_.console.prompted_text("ANOTHER FILE?(Y/N) "));
    if (!text_equal(reply, "Y")) break;
  }
  fill_.finish();
}

void MapBuilder::convert_point_file() {
  const std::string file_name = services_.console.prompted_text("ENTER INPUT FILENAME: ");
  open_text_input(services_.channels, services_.files, services_.console.file_name(file_name),
                  kPointFileChannel);
  const float code =
      std::get<float>(services_.console
                          .prompted_entry_checked("ENTER CODE FOR POINTS: ", kOneReal4,
                                                  [](const std::vector<ItemValue>& values) {
                                                    check_encodable(std::get<float>(values[0]));
                                                  })
                          .front());
  TextInput& input = text_input_on(services_.channels, kPointFileChannel);
  PointReading point;
  const SourcePlace read_place = SourcePlace::current();
  while (as_statement(read_place, [&] { return input.at_end(); }) >= 0) {
    services_.console.poll_stop();  // a stop signal, or a break typed at the keyboard
    if (!as_statement(read_place, [&] { return read_point(input, point); })) continue;
    fill_.append_point(point.latitude_or_x, point.longitude_or_y, code, point.identifier);
  }
  // Every point of the file is on disk, or its failure reported, before the next question.
  fill_.checkpoint();
  services_.channels.close_channels({kPointFileChannel});
}

}  // namespace mapdb
