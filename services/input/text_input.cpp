#include "services/input/text_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "services/errors/runtime_error.h"
#include "services/files/file.h"
#include "services/input/number_grammar.h"
#include "services/input/number_scanner.h"
#include "services/input/text_item.h"

namespace mapdb {
namespace {

bool is_gap(int c, bool numeric) noexcept {
  return c == ' ' || (numeric && c == '\t');
}

}  // namespace

// The characters of a numeric item as the number scanner reads them: up to a comma, a line
// end, a blank or TAB, or the end of the file, NUL bytes dropped; the end of the item reads
// as '\0', which never fits the grammar.
class TextInput::NumericItem {
 public:
  NumericItem(TextInput& input, int first) : input_(input), c_(first) {}

  char peek() {
    while (c_ == 0) c_ = input_.next_byte();
    return ends_item() ? '\0' : static_cast<char>(c_);
  }
  void take() { c_ = input_.next_byte(); }

  // Reads the rest of the item past the number; where it stopped.
  Stop finish() {
    if (!ends_item()) {
      bool other = false;
      input_.skip_item_bytes(true, other);
      c_ = input_.next_byte();
    }
    if (c_ < 0) return Stop::End;
    if (c_ == ',') return Stop::Comma;
    if (c_ == '\r') return Stop::Return;
    if (c_ == '\n') return Stop::LineFeed;
    return Stop::Gap;
  }

 private:
  bool ends_item() const noexcept {
    return c_ < 0 || (c_ != 0 && TextInput::ends_numeric_run(static_cast<char>(c_)));
  }

  TextInput& input_;
  int c_;
};

TextInput::TextInput(std::unique_ptr<File> file) : reader_(std::move(file)) {}

TextInput::~TextInput() {
  close_quietly();
}

int TextInput::next_byte() {
  if (pushed_ >= 0) {
    const int byte = pushed_;
    pushed_ = -1;
    return byte;
  }
  if (at_end_) return -1;
  if (reader_.available() == 0 && !reader_.fill()) {
    at_end_ = true;
    return -1;
  }
  const int byte = static_cast<unsigned char>(*reader_.data());
  reader_.advance(1);
  if (byte == kCtrlZ) {
    at_end_ = true;  // a Ctrl-Z ends the file wherever it stands
    return -1;
  }
  return byte;
}

void TextInput::push_back(int byte) noexcept {
  pushed_ = byte;
}

void TextInput::skip_item_bytes(bool numeric, bool& other) {
  if (pushed_ >= 0) return;
  for (;;) {
    if (at_end_) return;
    if (reader_.available() == 0 && !reader_.fill()) return;
    const char* const from = reader_.data();
    const char* const end = from + reader_.available();
    const char* p = from;
    while (p < end) {
      const char c = *p;
      if (c == ',' || c == '\r' || c == '\n' || c == kCtrlZ ||
          (numeric && (c == ' ' || c == '\t'))) {
        break;
      }
      if (c != ' ' && c != 0) other = true;
      ++p;
    }
    reader_.advance(static_cast<std::size_t>(p - from));
    if (p < end) return;
  }
}

int TextInput::first_item_byte(bool numeric) {
  int c = next_byte();
  while (is_gap(c, numeric)) c = next_byte();
  if (c < 0) raise_runtime_error(err::kInputPastEnd);
  return c;
}

void TextInput::finish_item(Stop stop, bool numeric) {
  int c;
  if (stop == Stop::Gap) {
    do {
      c = next_byte();
    } while (is_gap(c, numeric));
    if (c == ',') {
      stop = Stop::Comma;
    } else if (c == '\r') {
      stop = Stop::Return;
    } else if (c == '\n') {
      stop = Stop::LineFeed;
    } else if (c >= 0) {
      push_back(c);
    }
  }
  if (stop == Stop::Return) {
    c = next_byte();
    if (c >= 0 && c != '\n') push_back(c);
  }
}

ScannedNumber TextInput::scan_numeric_item() {
  NumericItem item(*this, first_item_byte(true));
  ScannedNumber number;
  try {
    number = number_scanner::scan(item);
  } catch (const RuntimeError& e) {
    // A number's error comes once the item is read whole; a read error stops at once.
    if (e.number() == err::kOverflow || e.number() == err::kTypeMismatch) {
      finish_item(item.finish(), true);
    }
    throw;
  }
  finish_item(item.finish(), true);
  return number;
}

ScannedNumber TextInput::read_scanned_number() {
  ScannedNumber number;
  if (take_common_number(number)) return number;
  return scan_numeric_item();
}

double TextInput::read_real8_in_full() {
  return scan_numeric_item().value;
}

namespace {

bool ends_text_run(char c) noexcept {
  return c == ',' || c == '\r' || c == '\n' || c == 0 || c == TextInput::kCtrlZ;
}

// The first byte of [p, end) that ends a text item (or leaves the common path), or end:
// sixteen bytes at a time where the compiler has vectors of them.
const char* find_text_stop(const char* p, const char* end) noexcept {
#if defined(__GNUC__)
  typedef unsigned char Bytes __attribute__((vector_size(16)));
  typedef std::uint64_t Words __attribute__((vector_size(16)));
  while (end - p >= 16) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    const auto hit = (b == ',') | (b == '\r') | (b == '\n') | (b == 0) | (b == TextInput::kCtrlZ);
    const Words words = (Words)hit;  // the same sixteen bytes as two words
    if ((words[0] | words[1]) != 0) break;
    p += 16;
  }
#endif
  while (p < end && !ends_text_run(*p)) ++p;
  return p;
}

// text_item_view of [p, q), a run without comma or line end: blanks and TABs before the
// value dropped, blanks after it too, unless a quote opens it (then it runs to q). Done here
// because the run is known to hold no comma to look for.
std::string_view plain_text_value(const char* p, const char* q) noexcept {
  while (p < q && (*p == ' ' || *p == '\t')) ++p;
  if (p < q && *p == '"') return std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
  while (q > p && q[-1] == ' ') --q;
  return std::string_view(p, static_cast<std::size_t>(q - p));
}

}  // namespace

bool TextInput::take_plain_text(std::string_view& value) {
  if (at_end_ || pushed_ >= 0) return false;
  const char* const begin = reader_.data();
  const char* const end = begin + reader_.available();
  const char* p = begin;
  while (p < end && *p == ' ') ++p;
  if (p == end || *p == '"') return false;
  const char* q = p;
  q = find_text_stop(q, end);
  if (q == end || *q == 0 || *q == kCtrlZ) return false;
  const char* next = q + 1;
  if (*q == '\r') {
    if (next == end || *next == kCtrlZ) return false;
    if (*next == '\n') ++next;
  }
  value = plain_text_value(p, q);
  reader_.advance(static_cast<std::size_t>(next - begin));
  return true;
}

TextInput::Stop TextInput::collect_quoted_text(std::size_t limit) {
  // A quoted text runs over line ends up to the closing quote.
  for (;;) {
    const int c = next_byte();
    if (c < 0) return Stop::End;
    if (c == '"') return Stop::Gap;
    if (c != 0 && scratch_.size() <= limit) scratch_.push_back(static_cast<char>(c));
  }
}

TextInput::Stop TextInput::collect_plain_text(std::size_t limit, bool& more) {
  for (int c = next_byte();; c = next_byte()) {
    if (c < 0) return Stop::End;
    if (c == ',') return Stop::Comma;
    if (c == '\r') return Stop::Return;
    if (c == '\n') return Stop::LineFeed;
    if (c == 0) continue;  // NUL bytes are dropped
    // Blanks and TABs before the value are the rule's to drop: not kept, however many.
    if (scratch_.empty() && (c == ' ' || c == '\t')) continue;
    if (scratch_.size() <= limit) {
      scratch_.push_back(static_cast<char>(c));
      // The ordinary characters that follow in the block are taken in one go.
      const char* from = reader_.data();
      const char* to = from;
      const char* end = from + std::min(reader_.available(), limit + 1 - scratch_.size());
      while (to < end && *to != ',' && *to != '\r' && *to != '\n' && *to != 0 && *to != kCtrlZ) {
        ++to;
      }
      scratch_.append(from, static_cast<std::size_t>(to - from));
      reader_.advance(static_cast<std::size_t>(to - from));
    } else {
      // Past what is kept: only whether something other than blanks follows matters.
      if (c != ' ') more = true;
      skip_item_bytes(false, more);
    }
  }
}

std::string_view TextInput::collect_text(std::size_t limit) {
  scratch_.clear();
  const int first = first_item_byte(false);
  if (first == '"') {
    scratch_.push_back('"');
    finish_item(collect_quoted_text(limit), false);
    return std::string_view(scratch_).substr(1, limit);
  }
  push_back(first);
  bool more = false;
  finish_item(collect_plain_text(limit, more), false);
  const std::string_view kept(scratch_);
  // A value cut short is the start of the rule's value: after a quote (TABs before it) all of
  // it; otherwise all of it when a character other than a blank was left out, and with the
  // trailing blanks cut when only blanks were.
  if (!kept.empty() && kept[0] == '"') return kept.substr(1, limit);
  if (more) return kept.substr(0, limit);
  return text_item_view(kept, nullptr, QuotedItem::ToEnd).substr(0, limit);
}

std::string_view TextInput::read_text(std::size_t limit) {
  std::string_view value;
  if (take_plain_text(value)) return value.substr(0, limit);
  return collect_text(limit);
}

void TextInput::read_items(const EntryForm& form, std::vector<ItemValue>& values) {
  values.resize(form.size());
  for (std::size_t i = 0; i < form.size(); ++i) {
    const ItemKind kind = form[i];
    if (kind != ItemKind::Text) {
      values[i] = deliver_number(read_scanned_number(), kind);
      continue;
    }
    const std::string_view text = read_text(std::string_view::npos - 1);
    if (auto* held = std::get_if<std::string>(&values[i])) {
      held->assign(text);  // keeps the string's storage from read to read
    } else {
      values[i] = std::string(text);
    }
  }
}

std::vector<ItemValue> TextInput::read_items(const EntryForm& form) {
  std::vector<ItemValue> values;
  read_items(form, values);
  return values;
}

std::int16_t TextInput::at_end_slowly() {
  if (at_end_) return -1;
  if (pushed_ >= 0) return 0;
  const int c = next_byte();
  if (c < 0) return -1;
  push_back(c);
  return 0;
}

std::uint64_t TextInput::offset() const noexcept {
  // A pushed-back character is always the one read last, just before the reader's offset.
  return reader_.offset() - (pushed_ >= 0 ? 1 : 0);
}

void TextInput::close() {
  reader_.file().close();
}

void TextInput::close_quietly() noexcept {
  // The program is ending after a failure; a file read from has nothing to lose.
  reader_.file().close_quietly();
}

void open_text_input(Channels& channels, FileSystem& file_system, const std::string& name,
                     int channel, SourcePlace where) {
  as_statement(where, [&] {
    channels.check_open(channel, name);
    std::unique_ptr<File> file = File::open_input(file_system, name);
    std::unique_ptr<TextInput> input;
    try {
      input = std::make_unique<TextInput>(std::move(file));
    } catch (const std::bad_alloc&) {
      raise_runtime_error(err::kOutOfMemory);  // no room for the file's block
    }
    channels.attach(channel, std::move(input));
  });
}

TextInput& text_input_on(Channels& channels, int channel) {
  auto* input = dynamic_cast<TextInput*>(&channels.get(channel));
  if (input == nullptr) raise_runtime_error(err::kBadFileMode);
  return *input;
}

}  // namespace mapdb
