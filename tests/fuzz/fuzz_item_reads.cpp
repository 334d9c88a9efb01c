// Arbitrary bytes as a text file, read item by item to its end in one of a few forms: no
// crash, no hang, and no error but Overflow, Type mismatch or Input past end of file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mapdb;
  if (size == 0) return 0;
  const EntryForm& form = kForms[data[0] % kForms.size()];
  const bool test_end_first = (data[0] & 0x80) != 0;
  // One file system and one channel table for the whole run: the files live in memory.
  static testing::MemoryFileSystem files;
  static Channels channels;
  files.put("POINTS", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  open_text_input(channels, files, "POINTS", 1);
  TextInput& input = text_input_on(channels, 1);
  std::vector<ItemValue> values;
  // Every item read takes at least one byte, so this ends after at most `size` reads.
  for (std::size_t reads = 0; reads <= size; ++reads) {
    if (test_end_first && input.at_end() != 0) break;
    try {
      input.read_items(form, values);
      check(values.size() == form.size());
    } catch (const RuntimeError& e) {
      if (e.number() == err::kInputPastEnd) {
        check(input.at_end() == -1);
        break;
      }
      check(e.number() == err::kOverflow || e.number() == err::kTypeMismatch);
    }
    check(reads < size);
  }
  channels.close_channels();
  return 0;
}
