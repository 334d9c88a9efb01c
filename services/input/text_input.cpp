#include "services/input/text_input.h"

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

namespace mapdb {
namespace {

constexpr int kCtrlZ = 26;

// Where the collection of an item stopped.
enum class Stop {
  Comma,     // taken already
  Return,    // a carriage return, read: a line feed right after it belongs to it
  LineFeed,  // a lone line feed, read: a line end of its own
  Gap,       // a blank (or, in a number, a TAB) or the closing quote, read
  End,       // the end of the file
};

// The text-item rule on the characters collected from a file: leading blanks, TABs and line
// feeds dropped; a leading double quote takes everything after it to the end of what was
// collected (the closing quote, if any, ended the collection); otherwise trailing blanks cut.
std::string_view file_text_item(std::string_view collected) {
  std::size_t i = 0;
  while (i < collected.size() &&
         (collected[i] == ' ' || collected[i] == '\t' || collected[i] == '\n')) {
    ++i;
  }
  if (i < collected.size() && collected[i] == '"') return collected.substr(i + 1);
  std::size_t last = collected.size();
  while (last > i && collected[last - 1] == ' ') --last;
  return collected.substr(i, last - i);
}

}  // namespace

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

void TextInput::collect_item(ItemKind kind) {
  const bool numeric = kind != ItemKind::Text;
  // In a number a TAB separates like a blank; a text keeps its TABs.
  auto is_gap = [numeric](int c) { return c == ' ' || (numeric && c == '\t'); };

  int c = next_byte();
  while (is_gap(c)) c = next_byte();
  if (c < 0) raise_runtime_error(err::kInputPastEnd);

  scratch_.clear();
  Stop stop;
  if (!numeric && c == '"') {
    // A quoted text runs over line ends up to the closing quote.
    scratch_.push_back('"');
    for (;;) {
      c = next_byte();
      if (c < 0) {
        stop = Stop::End;
        break;
      }
      if (c == '"') {
        stop = Stop::Gap;
        break;
      }
      if (c != 0) scratch_.push_back(static_cast<char>(c));
    }
  } else {
    for (;; c = next_byte()) {
      if (c < 0) {
        stop = Stop::End;
      } else if (c == ',') {
        stop = Stop::Comma;
      } else if (c == '\r') {
        stop = Stop::Return;
      } else if (c == '\n') {
        stop = Stop::LineFeed;
      } else if (numeric && is_gap(c)) {
        stop = Stop::Gap;
      } else {
        if (c != 0) scratch_.push_back(static_cast<char>(c));  // NUL bytes are dropped
        // The ordinary characters that follow in the block are taken in one go.
        const char* from = reader_.data();
        const char* to = from;
        const char* end = from + reader_.available();
        while (to < end) {
          const char ch = *to;
          if (ch == ',' || ch == '\r' || ch == '\n' || ch == 0 || ch == kCtrlZ ||
              (numeric && (ch == ' ' || ch == '\t'))) {
            break;
          }
          ++to;
        }
        scratch_.append(from, static_cast<std::size_t>(to - from));
        reader_.advance(static_cast<std::size_t>(to - from));
        continue;
      }
      break;
    }
  }

  // The terminator: a comma or one line end is consumed; anything else waits for the next
  // item.
  if (stop == Stop::Gap) {
    do {
      c = next_byte();
    } while (is_gap(c));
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

void TextInput::read_items(const EntryForm& form, std::vector<ItemValue>& values) {
  values.resize(form.size());
  for (std::size_t i = 0; i < form.size(); ++i) {
    const ItemKind kind = form[i];
    collect_item(kind);
    if (kind != ItemKind::Text) {
      values[i] = deliver_number(scan_number(scratch_), kind);
      continue;
    }
    const std::string_view text = file_text_item(scratch_);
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

std::int16_t TextInput::at_end() {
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
                     int channel) {
  channels.check_open(channel, name);
  std::unique_ptr<File> file = File::open_input(file_system, name);
  std::unique_ptr<TextInput> input;
  try {
    input = std::make_unique<TextInput>(std::move(file));
  } catch (const std::bad_alloc&) {
    raise_runtime_error(err::kOutOfMemory);  // no room for the file's block
  }
  channels.attach(channel, std::move(input));
}

TextInput& text_input_on(Channels& channels, int channel) {
  auto* input = dynamic_cast<TextInput*>(&channels.get(channel));
  if (input == nullptr) raise_runtime_error(err::kBadFileMode);
  return *input;
}

}  // namespace mapdb
