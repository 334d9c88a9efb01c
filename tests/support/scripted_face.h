#pragma once
// Test faces of the console: a scripted keyboard over the screen model, and the line mode on
// strings.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/console.h"
#include "services/console/console_face.h"
#include "services/console/key.h"
#include "services/console/terminal_io.h"

namespace mapdb::testing {

// A keyboard that types the keys it was given, then raises 62 (as the end of input does in
// line mode) when more are asked for. The screen is read from the model.
class ScriptedFace : public ConsoleFace {
 public:
  ScriptedFace() = default;
  explicit ScriptedFace(std::vector<Key> keys);

  // Adds the characters of a text as character keys, then Enter when `enter` is set.
  void type(std::string_view text, bool enter = true);
  void press(Key key);
  void press(Key::Code code) { press(Key::of(code)); }

  int bells() const noexcept { return bells_; }
  std::size_t keys_left() const noexcept { return keys_.size(); }
  bool restored() const noexcept { return restored_; }
  int discards() const noexcept { return discards_; }
  // Whether the entry said it inserts, after each key (false at the start).
  const std::vector<bool>& insert_modes() const noexcept { return insert_modes_; }
  // The rows written to the terminal after restore.
  const std::vector<int>& rows_after_restore() const noexcept { return rows_after_restore_; }

  Key read_key(const ScreenModel& screen) override;
  void discard_typeahead() override;
  void bell() override { ++bells_; }
  void flush(const ScreenModel&) override {}
  void restore() override { restored_ = true; }
  // The last key wait's message goes to the terminal set here, if any.
  void wait_key_after_restore(std::string_view message) override {
    if (terminal_ != nullptr) terminal_->write_output(message);
  }
  void set_terminal(TerminalIo* terminal) noexcept { terminal_ = terminal; }
  void show_insert_mode(bool inserting) override { insert_modes_.push_back(inserting); }
  void write_row_after_restore(const ScreenModel&, int row) override {
    rows_after_restore_.push_back(row);
  }

 private:
  std::deque<Key> keys_;
  std::vector<bool> insert_modes_;
  std::vector<int> rows_after_restore_;
  int bells_ = 0;
  int discards_ = 0;
  bool restored_ = false;
  TerminalIo* terminal_ = nullptr;
};

// Standard input and output as strings: the input is given, the output collected.
class StringTerminalIo : public TerminalIo {
 public:
  explicit StringTerminalIo(std::string input = {}, bool terminal = false, bool utf8 = false)
      : input_(std::move(input)), terminal_(terminal), utf8_(utf8) {}

  const std::string& output() const noexcept { return output_; }
  void clear_output() { output_.clear(); }

  bool input_is_terminal() override { return terminal_; }
  bool output_is_terminal() override { return terminal_; }
  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override;
  void write_output(std::string_view bytes) override { output_.append(bytes); }
  bool text_is_utf8() override { return utf8_; }

 private:
  std::string input_;
  std::size_t pos_ = 0;
  bool terminal_;
  bool utf8_;
  std::string output_;
};

// A console in line mode on strings, ready to use: `io.output()` is what it wrote.
struct LineConsole {
  explicit LineConsole(std::string input);
  StringTerminalIo io;
  std::unique_ptr<ConsoleFace> face;
  Console console;
};

// A console over a scripted keyboard: `face` takes keys, `console.screen()` shows the screen.
struct KeyConsole {
  KeyConsole() : console(face) {}
  ScriptedFace face;
  Console console;
};

}  // namespace mapdb::testing
