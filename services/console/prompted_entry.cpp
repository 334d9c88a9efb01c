// Prompted entry: a prompt, one reply line, and the reply split into the items of a form;
// asked again until a reply fits.

#include <string>
#include <string_view>
#include <vector>

#include "services/console/console.h"
#include "services/errors/runtime_error.h"
#include "services/input/number_grammar.h"
#include "services/input/text_item.h"

namespace mapdb {
namespace {

constexpr std::string_view kRedoText = "Redo from start";

bool is_gap(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n';
}

// Parses the whole reply into `values`; false when it does not fit the form. Raises 6 or 13
// for an item that overflows or has a bad type suffix.
bool parse_reply(std::string_view reply, const EntryForm& form, std::vector<ItemValue>& values) {
  values.clear();
  std::size_t pos = 0;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const std::string_view rest = reply.substr(pos);
    std::size_t used = 0;
    if (form[i] == ItemKind::Text) {
      values.emplace_back(text_item(rest, &used));
    } else {
      const ScannedNumber number = scan_number(rest);
      values.push_back(deliver_number(number, form[i]));
      used = number.length;
    }
    pos += used;
    while (pos < reply.size() && is_gap(reply[pos])) ++pos;
    if (i + 1 < form.size()) {
      if (pos == reply.size() || reply[pos] != ',') return false;
      ++pos;
    } else if (pos != reply.size()) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<ItemValue> Console::prompted_entry(std::string_view prompt, const EntryForm& form) {
  return prompted_entry_checked(prompt, form, nullptr);
}

std::string Console::prompted_text(std::string_view prompt) {
  static const EntryForm kOneText{ItemKind::Text};
  return std::get<std::string>(prompted_entry(prompt, kOneText).front());
}

std::int16_t Console::prompted_integer(std::string_view prompt) {
  static const EntryForm kOneInteger{ItemKind::Integer16};
  return std::get<std::int16_t>(prompted_entry(prompt, kOneInteger).front());
}

std::vector<ItemValue> Console::prompted_entry_checked(std::string_view prompt,
                                                       const EntryForm& form,
                                                       const EntryCheck& check) {
  std::vector<ItemValue> values;
  for (;;) {
    // The prompt wraps where it meets the row's end; nothing is added to it.
    for (char ch : prompt) screen_.write_char(static_cast<unsigned char>(ch));
    const std::string reply = line_entry();
    screen_.line_end();
    try {
      if (parse_reply(reply, form, values)) {
        if (check) check(values);
        return values;
      }
    } catch (const RuntimeError& e) {
      if (e.number() != err::kOverflow && e.number() != err::kTypeMismatch) throw;
      // The error is the operator's to mend, not the program's: it is shown and asked again.
      screen_.line_end();
      write_text(e.text());
    }
    screen_.line_end();
    write_text(kRedoText);
    screen_.line_end();
  }
}

}  // namespace mapdb
