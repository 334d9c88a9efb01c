#pragma once
// Text files open for item reads under a channel number.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/files/block_reader.h"
#include "services/files/channels.h"
#include "services/input/item_kind.h"

namespace mapdb {

class File;
class FileSystem;

class TextInput : public Channel {
 public:
  static constexpr std::size_t kBlockSize = BlockReader::kBlockSize;

  explicit TextInput(std::unique_ptr<File> file);
  ~TextInput() override;

  // Reads one item of each kind of the form, in order, into `values` (resized to fit).
  // Raises 62 at the end of the file before an item starts, 6 or 13 for a bad number.
  void read_items(const EntryForm& form, std::vector<ItemValue>& values);
  std::vector<ItemValue> read_items(const EntryForm& form);
  // -1 when the next read would meet the end of the file, 0 otherwise.
  std::int16_t at_end();
  // The byte offset in the file of the next character an item read takes (a character read
  // ahead and pushed back counts as not taken). Lets a checker tie items to their lines.
  std::uint64_t offset() const noexcept;

  void close() override;
  void close_quietly() noexcept override;

 private:
  // One byte of the file, or -1 at its physical end or at a Ctrl-Z (the end flag is set).
  int next_byte();
  void push_back(int byte) noexcept;
  // Collects the next item's characters into scratch_ and consumes its terminator.
  void collect_item(ItemKind kind);

  BlockReader reader_;
  int pushed_ = -1;  // a character read ahead, or -1
  bool at_end_ = false;
  std::string scratch_;
};

// Opens a file for item reads on a channel: 52 for a bad channel or an empty name, 64 for a
// name the file-name rules refuse, 55 for a channel in use (before the file system is
// touched), then 53, 76, 70 or 75 from the file system.
void open_text_input(Channels& channels, FileSystem& file_system, const std::string& name,
                     int channel);

// The text file open on a channel; 52 when none is.
TextInput& text_input_on(Channels& channels, int channel);

}  // namespace mapdb
