// Arbitrary bytes as a text file, read item by item to its end in one of a few forms: no
// crash, no hang, and no error but Overflow, Type mismatch or Input past end of file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/channels.h"
#include "services/file_system.h"
#include "services/item_kind.h"
#include "services/runtime_error.h"
#include "services/text_input.h"

namespace {

using mapdb::EntryForm;
using mapdb::ItemKind;

void check(bool condition) {
  if (!condition) std::abort();
}

// One scratch file for the whole run, rewritten for every input and removed at the end.
std::string scratch_name;

void remove_scratch_file() {
  ::unlink(scratch_name.c_str());
}

const std::string& scratch_file() {
  if (scratch_name.empty()) {
    std::string pattern = "/tmp/fuzz-item-reads-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    check(fd >= 0);
    ::close(fd);
    scratch_name = pattern;
    std::atexit(remove_scratch_file);
  }
  return scratch_name;
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(name.c_str(), "wb");
  check(file != nullptr);
  check(size == 0 || std::fwrite(data, 1, size, file) == size);
  check(std::fclose(file) == 0);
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
  write_file(scratch_file(), data + 1, size - 1);

  Channels channels;
  open_text_input(channels, posix_file_system(), scratch_file(), 1);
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
