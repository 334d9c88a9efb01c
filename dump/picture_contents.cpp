// What the first reading for a picture gathers: the extent of the drawing and the point codes.

#include <algorithm>

#include "dump/dump_writer.h"

namespace mapdb {

void DrawingExtent::add(double x, double y) {
  if (empty) {
    min_x = max_x = x;
    min_y = max_y = y;
    empty = false;
    return;
  }
  min_x = std::min(min_x, x);
  max_x = std::max(max_x, x);
  min_y = std::min(min_y, y);
  max_y = std::max(max_y, y);
}

void PictureContents::add_point(double x, double y, float code) {
  extent.add(x, y);
  ++points;
  for (CodeCount& known : codes) {
    if (known.code == code) {
      ++known.points;
      return;
    }
  }
  if (codes.size() < kColouredCodes) {
    codes.push_back({code, 1});
  } else {
    ++other_points;
  }
}

}  // namespace mapdb
