/*
 * Keeps the open files in a table indexed by channel number, with slot 0 unused. A caller runs
 * check_open before opening a file and attach afterwards; get then finds it until it is closed or
 * detached. Attaching and removing both raise generation_, which tells holders of a looked-up file
 * to look again.
 */
#include "services/files/channels.h"

#include <string>
#include <utility>

#include "services/errors/runtime_error.h"
#include "services/files/file_errors.h"

namespace mapdb {
namespace {

// Each listed channel; an empty list means every channel.
template <typename Step>
void for_each_listed(std::initializer_list<int> channels, Step step) {
  if (channels.size() == 0) {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) step(channel);
  } else {
    for (int channel : channels) step(channel);
  }
}

bool is_channel_number(int channel) noexcept {
  return channel >= kFirstChannel && channel <= kLastChannel;
}

}  // namespace

Channels::~Channels() {
  close_quietly();
}

void Channels::check_open(int channel, const std::string& name) const {
  // Comes first because the number indexes open_ directly further down.
  if (!is_channel_number(channel)) raise_runtime_error(err::kBadFileNameOrNumber);
  if (name.empty()) raise_runtime_error(err::kBadFileNameOrNumber);
  if (!is_valid_file_name(name)) raise_runtime_error(err::kBadFileName);
  if (open_[channel]) raise_runtime_error(err::kFileAlreadyOpen);
}

void Channels::attach(int channel, std::unique_ptr<Channel> file) {
  if (!is_channel_number(channel)) raise_runtime_error(err::kBadFileNameOrNumber);
  if (open_[channel]) raise_runtime_error(err::kFileAlreadyOpen);
  open_[channel] = std::move(file);
  ++generation_;
}

bool Channels::is_open(int channel) const noexcept {
  return is_channel_number(channel) && open_[channel] != nullptr;
}

Channel& Channels::get(int channel) const {
  // is_open also rejects numbers out of range, so 0 or 256 raises the same error as a closed
  // channel.
  if (!is_open(channel)) raise_runtime_error(err::kBadFileNameOrNumber);
  return *open_[channel];
}

void Channels::detach(int channel) noexcept {
  if (!is_channel_number(channel)) return;
  open_[channel].reset();
  ++generation_;
}

void Channels::close_channels(std::initializer_list<int> channels) {
  auto close_one = [this](int channel) {
    if (!is_open(channel)) return;
    // The slot is emptied before close() runs, so the channel is free even when that raises, and
    // the local pointer destroys the file. An error ends the loop, leaving later channels open.
    std::unique_ptr<Channel> file = std::move(open_[channel]);
    ++generation_;
    file->close();
  };
  for_each_listed(channels, close_one);
}

void Channels::close_quietly(std::initializer_list<int> channels) noexcept {
  auto close_one = [this](int channel) {
    if (!is_open(channel)) return;
    open_[channel]->close_quietly();
    open_[channel].reset();
    ++generation_;
  };
  for_each_listed(channels, close_one);
}

int Channels::free_channel(int from) const noexcept {
  // A start below 1 begins at 1; a start above 255 skips the loop and gives 0.
  for (int channel = from < kFirstChannel ? kFirstChannel : from; channel <= kLastChannel;
       ++channel) {
    if (!open_[channel]) return channel;
  }
  return 0;
}

}  // namespace mapdb
