#pragma once
// What both builders share: program start's screen set-up, the main loop of passes (setup,
// point file, point code, conversion, "another file?"), the point loop over the open point
// file, the end of the run, and the finishing of the data base on every way out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapdb/fill_session.h"
#include "services/input/item_kind.h"

namespace mapdb {

class TextInput;
struct Services;

inline constexpr int kPointFileChannel = 1;

// One point read from a point file: its coordinate pair and identifier.
struct PointReading {
  double latitude_or_x = 0.0;
  double longitude_or_y = 0.0;
  float identifier = 0.0f;
};

class MapBuilder {
 public:
  MapBuilder(Services& services, MapVariant variant);
  virtual ~MapBuilder();
  MapBuilder(const MapBuilder&) = delete;
  MapBuilder& operator=(const MapBuilder&) = delete;

  // The program: screen set-up, passes until the operator declines another file, the final
  // header. Any failure on the way finishes the data base before it passes on.
  void run();

  // One pass's point file: name, open on channel 1, point code, every point, close.
  void convert_point_file();

 protected:
  // The setup dialogue of a pass: opens a new data base, or (empty name) keeps everything.
  virtual void setup_database() = 0;
  // Reads one point from the point file; false when the item read is dropped.
  virtual bool read_point(TextInput& input, PointReading& point) = 0;

  // The naming step repeated until a name is accepted, then the data base opened: false for
  // an empty name, which keeps the data base of the earlier pass.
  bool open_named_database();
  // "ENTER TITLE OF MAP: ", the reply as it is (the header stores it cut or padded with blanks
  // to the title length).
  std::string ask_title();

  Services& services_;
  FillSession fill_;

 private:
  void run_passes();
};

// Refuses, as an overflowing reply, a real that the data base encoding cannot hold
// (2^127 or more in magnitude): the operator types it again.
void check_encodable(double value);

}  // namespace mapdb
