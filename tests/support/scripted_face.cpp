/*
 * The scripted keyboard is a queue filled by type and press and emptied from the front by
 * read_key, while the string terminal hands out its input from a moving position.
 */
#include "tests/support/scripted_face.h"

#include <algorithm>
#include <cstring>

#include "services/errors/runtime_error.h"

namespace mapdb::testing {

ScriptedFace::ScriptedFace(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}

void ScriptedFace::type(std::string_view text, bool enter) {
  // Through unsigned char, so that codes above 127 do not turn negative.
  for (char ch : text) keys_.push_back(Key::character(static_cast<unsigned char>(ch)));
  if (enter) keys_.push_back(Key::of(Key::Code::Enter));
}

void ScriptedFace::press(Key key) {
  keys_.push_back(key);
}

Key ScriptedFace::read_key(const ScreenModel&) {
  // The keyboard ran dry: as at the end of the input of a script.
  if (keys_.empty()) raise_runtime_error(err::kInputPastEnd);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptedFace::discard_typeahead() {
  ++discards_;
  // This drops scripted keys too: those meant for after a discard must be queued after it.
  keys_.clear();
}

std::size_t StringTerminalIo::read_input(char* buffer, std::size_t n, bool& interrupted) {
  interrupted = false;
  // Zero once the input is used up, which stands for its end.
  const std::size_t count = std::min(n, input_.size() - pos_);
  std::memcpy(buffer, input_.data() + pos_, count);
  pos_ += count;
  return count;
}

LineConsole::LineConsole(std::string input)
    : io(std::move(input)), face(make_line_face(io)), console(*face) {}

}  // namespace mapdb::testing
