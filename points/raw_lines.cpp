#include "points/raw_lines.h"

#include "services/files/file.h"

namespace mapdb {

RawLines::RawLines(FileSystem& file_system, const std::string& name)
    : reader_(File::open_input(file_system, name)) {}

RawLines::~RawLines() = default;

const std::string& RawLines::take_to(std::uint64_t end) {
  taken_.clear();
  while (reader_.offset() < end) {
    if (reader_.available() == 0 && !reader_.fill()) break;
    const char c = *reader_.data();
    reader_.advance(1);
    taken_.push_back(c);
    if (c == '\n' && after_return_) {
      after_return_ = false;
      continue;
    }
    after_return_ = c == '\r';
    if (is_line_end(c)) {
      ++line_ends_;
      mid_line_ = false;
    } else if (c != '\x1A') {
      mid_line_ = true;  // a Ctrl-Z that ends the file is no line of its own
    }
  }
  return taken_;
}

bool RawLines::more_follows() {
  return reader_.available() > 0 || reader_.fill();
}

}  // namespace mapdb
