// Arbitrary bytes as a text file, read item by item to its end in one of a few forms: no
// crash, no hang, no error but Overflow, Type mismatch or Input past end of file, and the
// same reads whether the common paths or the general ones take the items.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/input/item_kind.h"
#include "services/input/text_input.h"
#include "tests/support/memory_file_system.h"

namespace {

using mapdb::EntryForm;
using mapdb::ItemKind;

void check(bool condition) {
  if (!condition) std::abort();
}

const std::vector<EntryForm> kForms{
    {ItemKind::Text},
    {ItemKind::Real4, ItemKind::Real4, ItemKind::Real4},
    {ItemKind::Integer16, ItemKind::Text, ItemKind::Real8},
    {ItemKind::Real8},
};

// Everything one read gives, as text: values, error, end test and offset.
std::string read_step(mapdb::TextInput& input, const EntryForm& form, bool test_end_first,
                      std::vector<mapdb::ItemValue>& values, bool& ended) {
  using namespace mapdb;
  std::string step = std::to_string(input.offset());
  if (test_end_first) {
    const std::int16_t end = input.at_end();
    step += " end " + std::to_string(end);
    if (end != 0) {
      ended = true;
      return step;
    }
  }
  try {
    input.read_items(form, values);
    check(values.size() == form.size());
    for (const ItemValue& v : values) {
      step += ' ';
      if (const auto* s = std::get_if<std::string>(&v)) {
        step += *s;
      } else if (const auto* d = std::get_if<double>(&v)) {
        step += std::to_string(std::bit_cast<std::uint64_t>(*d));
      } else if (const auto* f = std::get_if<float>(&v)) {
        step += std::to_string(std::bit_cast<std::uint32_t>(*f));
      } else {
        step += std::to_string(std::get<std::int16_t>(v));
      }
    }
  } catch (const RuntimeError& e) {
    step += " error " + std::to_string(e.number());
    if (e.number() == err::kInputPastEnd) {
      check(input.at_end() == -1);
      ended = true;
    } else {
      check(e.number() == err::kOverflow || e.number() == err::kTypeMismatch);
    }
  }
  return step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mapdb;
  if (size == 0) return 0;
  const EntryForm& form = kForms[data[0] % kForms.size()];
  const bool test_end_first = (data[0] & 0x80) != 0;
  // One file system and one channel table for the whole run: the files live in memory. The
  // same bytes are read twice: through blocks, where the common paths take most items, and
  // one byte a read, where every item goes the general way; both must give the same.
  static testing::MemoryFileSystem files;
  static testing::MemoryFileSystem byte_files;
  static Channels channels;
  byte_files.limit_reads(1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  files.put("POINTS", bytes);
  byte_files.put("POINTS", bytes);
  open_text_input(channels, files, "POINTS", 1);
  open_text_input(channels, byte_files, "POINTS", 2);
  TextInput& input = text_input_on(channels, 1);
  TextInput& byte_input = text_input_on(channels, 2);
  std::vector<ItemValue> values;
  bool ended = false;
  bool byte_ended = false;
  // Every item read takes at least one byte, so this ends after at most `size` reads.
  for (std::size_t reads = 0; reads <= size && !ended; ++reads) {
    check(read_step(input, form, test_end_first, values, ended) ==
          read_step(byte_input, form, test_end_first, values, byte_ended));
    check(ended == byte_ended);
    check(ended || reads < size);
  }
  channels.close_channels();
  return 0;
}
