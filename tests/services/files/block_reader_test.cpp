// The block reader: bytes taken in any pieces come out in file order and at the right
// offsets while the block grows and refills, a look ahead takes nothing, and the length to
// the end counts what was taken already.

#include "services/files/block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "services/files/file.h"
#include "tests/support/memory_file_system.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Bytes that differ from their neighbours, so that a piece out of place shows.
std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

struct BlockReaderTest : ::testing::Test {
  MemoryFileSystem files;

  BlockReader open(const std::string& bytes, std::size_t first_block) {
    files.put("F", bytes);
    return BlockReader(File::open_input(files, "F"), first_block);
  }
};

TEST_F(BlockReaderTest, PiecesOfEverySizeComeOutInOrderAcrossGrowthAndRefills) {
  const std::string bytes = pattern(3 * BlockReader::kBlockSize + 123);
  for (std::size_t first_block : {std::size_t{16}, std::size_t{4096}, BlockReader::kBlockSize}) {
    SCOPED_TRACE(first_block);
    BlockReader reader = open(bytes, first_block);
    std::string taken;
    std::size_t piece = 1;
    while (taken.size() < bytes.size()) {
      ASSERT_EQ(reader.offset(), taken.size());
      // A look ahead of a varying size first (at most a block): it must not move the reader.
      const std::size_t look = std::min(piece * 3, BlockReader::kBlockSize);
      const std::string_view ahead = reader.peek(piece * 3);
      ASSERT_TRUE(ahead == std::string_view(bytes).substr(taken.size(), look)) << taken.size();
      std::string part(piece, '\0');
      part.resize(reader.take(part.data(), piece));
      taken += part;
      piece = piece * 5 % 70001 + 1;
    }
    EXPECT_TRUE(taken == bytes);
    char spare;
    EXPECT_EQ(reader.take(&spare, 1), 0u);
    EXPECT_EQ(reader.length_to_end(), bytes.size());
  }
}

TEST_F(BlockReaderTest, InPlaceScanningAndLengthToEnd) {
  const std::string bytes = pattern(BlockReader::kBlockSize + 10);
  BlockReader reader = open(bytes, 1024);
  ASSERT_TRUE(reader.fill());
  ASSERT_EQ(reader.available(), 1024u);
  EXPECT_EQ(std::string_view(reader.data(), 10), std::string_view(bytes).substr(0, 10));
  reader.advance(1000);
  EXPECT_EQ(reader.offset(), 1000u);
  // The length counts the whole file, what was taken and what was not.
  EXPECT_EQ(reader.length_to_end(), bytes.size());
  EXPECT_EQ(reader.offset(), bytes.size());
  EXPECT_FALSE(reader.fill());
  EXPECT_EQ(reader.peek(10), "");
}

TEST_F(BlockReaderTest, AnEmptyFileHasNothingToGive) {
  BlockReader reader = open("", 4096);
  EXPECT_FALSE(reader.fill());
  EXPECT_EQ(reader.peek(100), "");
  EXPECT_EQ(reader.length_to_end(), 0u);
}

}  // namespace
}  // namespace mapdb
