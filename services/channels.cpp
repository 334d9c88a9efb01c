/*
 * Keeps a table of open files by channel number and owns each one through a unique_ptr, an empty
 * slot meaning a free channel. A caller can run check_open() before creating a file, then hand the
 * file to attach(), and reach it through get() until the slot is emptied. Bad numbers and occupied
 * slots raise runtime errors, while the noexcept members ignore them or report them in their
 * result. Files still open at destruction are closed quietly.
 */
#include "services/channels.h"

#include <string>
#include <utility>

#include "services/runtime_error.h"
#include "services/system_errors.h"

namespace mapdb {

Channels::~Channels() {
  close_all_quietly();
}

void Channels::check_open(int channel, const std::string& name) const {
  if (channel < kFirstChannel || channel > kLastChannel)
    raise_runtime_error(err::kBadFileNameOrNumber);
  // The order of the tests decides which error is raised: an empty name gives the bad-number
  // error, not the bad-name one, and a bad name is reported before an occupied channel.
  if (name.empty()) raise_runtime_error(err::kBadFileNameOrNumber);
  if (!is_valid_file_name(name)) raise_runtime_error(err::kBadFileName);
  if (open_[channel]) raise_runtime_error(err::kFileAlreadyOpen);
}

// Takes ownership even when it raises: the file is then destroyed with the parameter.
void Channels::attach(int channel, std::unique_ptr<Channel> file) {
  if (channel < kFirstChannel || channel > kLastChannel)
    raise_runtime_error(err::kBadFileNameOrNumber);
  if (open_[channel]) raise_runtime_error(err::kFileAlreadyOpen);
  open_[channel] = std::move(file);
}

bool Channels::is_open(int channel) const noexcept {
  return channel >= kFirstChannel && channel <= kLastChannel && open_[channel] != nullptr;
}

// The reference is good only until the channel is closed or detached, since the table owns the
// object.
Channel& Channels::get(int channel) const {
  if (!is_open(channel)) raise_runtime_error(err::kBadFileNameOrNumber);
  return *open_[channel];
}

// Destroys the channel object without calling its close() or close_quietly() first.
void Channels::detach(int channel) noexcept {
  if (channel >= kFirstChannel && channel <= kLastChannel) open_[channel].reset();
}

void Channels::close_channels(std::initializer_list<int> channels) {
  auto close_one = [this](int channel) {
    if (!is_open(channel)) return;
    // The slot is emptied before close(), so if that throws, the channel is already free and the
    // file is still destroyed. A number listed twice is skipped the second time.
    std::unique_ptr<Channel> file = std::move(open_[channel]);
    file->close();
  };
  if (channels.size() == 0) {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) close_one(channel);
  } else {
    for (int channel : channels) close_one(channel);
  }
}

void Channels::close_all_quietly() noexcept {
  for (auto& file : open_) {
    if (file) {
      file->close_quietly();
      file.reset();
    }
  }
}

// Returns 0 when no channel is free at or above the starting number, which includes a start beyond
// the last channel.
int Channels::free_channel(int from) const noexcept {
  for (int channel = from < kFirstChannel ? kFirstChannel : from; channel <= kLastChannel;
       ++channel) {
    if (!open_[channel]) return channel;
  }
  return 0;
}

}  // namespace mapdb
