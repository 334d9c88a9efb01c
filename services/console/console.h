#pragma once
// The console both builders print through: screen set-up, printing of texts and integers with
// print zones, cursor placement, clearing, the single-key wait, and the prompted entry of
// typed replies. What the operator sees and types goes through its face.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/console_face.h"
#include "services/console/screen_model.h"
#include "services/errors/runtime_error.h"
#include "services/input/item_kind.h"

namespace mapdb {

enum class PrintEnd { NextZone, Stay, EndLine };

inline constexpr int kPrintZoneWidth = 14;
inline constexpr int kMaxReplyLength = 255;

class Console {
 public:
  explicit Console(ConsoleFace& face);

  // Foreground 0..31 (16..31 blinking), background 0..15; 5 outside.
  void set_colors(int foreground, int background);
  // The line width: 80, the only width the screen has; 5 for any other.
  void set_width(int columns);

  void print_text(std::string_view text, PrintEnd end);
  void print_integer(std::int16_t value, PrintEnd end);
  // Row 1..25 (row 25 has no key labels and belongs to the program); column 1..80; 5 outside.
  void move_cursor(int row, int column);
  void clear_screen();
  // The next key as a one-character text; nothing echoed. In line mode: the first character
  // of the next input line (a carriage return for an empty line); 62 at the end of input.
  // The waits and prompts are statements of the program: their errors are reported at
  // `where`, the place of the call.
  std::string wait_key(SourcePlace where = SourcePlace::current());

  // Prompted entry: prompt, one reply line, split into the items of the form; asks again
  // until a reply fits.
  std::vector<ItemValue> prompted_entry(std::string_view prompt, const EntryForm& form,
                                        SourcePlace where = SourcePlace::current());
  // A prompted entry of one Text item, or of one Integer16 item.
  std::string prompted_text(std::string_view prompt, SourcePlace where = SourcePlace::current());
  std::int16_t prompted_integer(std::string_view prompt,
                                SourcePlace where = SourcePlace::current());
  // The same, with a check of the parsed values: a run-time error 6 or 13 raised by the check
  // refuses the reply as an overflowing or mistyped item is refused, and it is asked again.
  using EntryCheck = std::function<void(const std::vector<ItemValue>&)>;
  std::vector<ItemValue> prompted_entry_checked(std::string_view prompt, const EntryForm& form,
                                                const EntryCheck& check,
                                                SourcePlace where = SourcePlace::current());

  // Character writing at the cursor, without the fitting and print zones of printing.
  void write_char(unsigned char ch) { screen_.write_char(ch); }
  void write_text(std::string_view text);
  void line_end() { screen_.line_end(); }
  void bell() { face_.bell(); }
  // Takes one reply line as the face gives it: edited at the keyboard, or one input line in
  // line mode (echoed as it is). Ends the program on a break.
  std::string line_entry();

  // The name of a file as the operator typed it, as the file system spells it.
  std::string file_name(std::string_view typed) { return face_.file_name_of(typed); }

  void flush() { face_.flush(screen_); }
  // Runs before every prompt is shown and before every key wait, so that nothing the program
  // holds back waits with the operator: a failure it raises is reported before the question
  // is asked.
  void set_before_prompt(std::function<void()> listener) { before_prompt_ = std::move(listener); }
  void before_prompt() {
    if (before_prompt_) before_prompt_();
  }

  // For loops that run long without a key wait: a noted stop signal ends the run, and every
  // few milliseconds the face looks at the keyboard for a break as well. Cheap enough for every
  // point of a conversion.
  void poll_stop();

  ScreenModel& screen() noexcept { return screen_; }
  const ScreenModel& screen() const noexcept { return screen_; }
  ConsoleFace& face() noexcept { return face_; }

 private:
  // The prompt, one reply line, the reply split and checked, until it fits.
  std::vector<ItemValue> ask_until_fit(std::string_view prompt, const EntryForm& form,
                                       const EntryCheck& check);

  ConsoleFace& face_;
  ScreenModel screen_;
  std::function<void()> before_prompt_;
  std::uint32_t calls_since_clock_look_ = 0;
  std::chrono::steady_clock::time_point last_busy_look_{};
};

// The integer text: a blank or a minus sign, then the digits.
std::string integer_to_text(std::int16_t value);

}  // namespace mapdb
