#include "mapdb/record_file.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "services/errors/runtime_error.h"
#include "services/files/file.h"

namespace mapdb {
namespace {

// Records must lie within the first 4 GiB of the file: the last byte of record n is
// n x L - 1, at most 0xFFFFFFFF.
constexpr std::uint64_t kByteRange = std::uint64_t{1} << 32;

std::size_t write_behind_bytes = 1024 * 1024;

}  // namespace

std::size_t record_write_behind() noexcept {
  return write_behind_bytes;
}

void set_record_write_behind(std::size_t bytes) noexcept {
  write_behind_bytes = bytes;
}

RecordFile::RecordFile(std::shared_ptr<File> file, std::size_t record_length, Channels& channels,
                       int channel)
    : file_(std::move(file)),
      buffer_(record_length, std::uint8_t{0}),
      last_record_(kByteRange / record_length),
      channels_(channels),
      channel_(channel) {}

RecordFile::~RecordFile() {
  close_quietly();
}

template <typename Write>
void RecordFile::closing_on_full_disk(Write write) {
  try {
    write();
  } catch (const RuntimeError&) {
    // This object may go with its channel: nothing of it is used after.
    close_channel_on_full_disk(channels_, channel_, *file_);
    throw;
  }
}

void RecordFile::write_record(std::int64_t n) {
  const std::uint64_t length = buffer_.size();
  if (n < 1 || static_cast<std::uint64_t>(n) > last_record_) {
    raise_runtime_error(err::kBadRecordNumber);
  }
  if (!file_->is_open()) raise_runtime_error(err::kBadFileNameOrNumber);
  const std::uint64_t offset = (static_cast<std::uint64_t>(n) - 1) * length;
  closing_on_full_disk([&] { file_->write_at(buffer_.data(), length, offset); });
}

void RecordFile::flush() {
  closing_on_full_disk([&] { file_->flush(); });
}

void RecordFile::close() {
  file_->close();
}

void RecordFile::close_quietly() noexcept {
  // A file another holder keeps (the data base, for its last header) stays open for it, with
  // what is gathered written out.
  if (file_.use_count() == 1) {
    file_->close_quietly();
    return;
  }
  try {
    file_->flush();
  } catch (...) {
    // The first error is the one reported.
  }
}

void close_channel_on_full_disk(Channels& channels, int channel, const File& file) noexcept {
  if (!file.met_full_disk() || !channels.is_open(channel)) return;
  const auto* record_file = dynamic_cast<const RecordFile*>(&channels.get(channel));
  // The file stays open for whoever else holds it.
  if (record_file != nullptr && record_file->file().get() == &file) channels.detach(channel);
}

RecordFile& open_record_file(Channels& channels, FileSystem& file_system, const std::string& name,
                             int channel, std::size_t record_length) {
  channels.check_open(channel, name);
  if (record_length == 0) raise_runtime_error(err::kIllegalFunctionCall);

  std::shared_ptr<File> file = File::open_record(file_system, name);
  std::unique_ptr<RecordFile> record_file;
  try {
    file->set_write_behind(record_write_behind() / record_length * record_length);
    record_file = std::make_unique<RecordFile>(std::move(file), record_length, channels, channel);
  } catch (const std::bad_alloc&) {
    raise_runtime_error(err::kOutOfMemory);
  }
  RecordFile& opened = *record_file;
  channels.attach(channel, std::move(record_file));
  return opened;
}

std::int64_t rounded_record_number(double value) {
  if (!std::isfinite(value)) raise_runtime_error(err::kBadRecordNumber);
  const double whole = std::nearbyint(value);  // halves to the even neighbour
  if (whole < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    raise_runtime_error(err::kBadRecordNumber);
  }
  return static_cast<std::int64_t>(whole);
}

}  // namespace mapdb
