#pragma once
// The channel table: numbers 1 to 255 under which open files are known. Text input files and
// record files share one numbering.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace mapdb {

inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;

// An open file on a channel.
class Channel {
 public:
  virtual ~Channel() = default;
  // Closes the file. Raises a run-time error when the close fails (data not stored); the
  // channel is free afterwards either way.
  virtual void close() = 0;
  // Closes without raising: used when the program ends after a failure.
  virtual void close_quietly() noexcept = 0;
};

class Channels {
 public:
  Channels() = default;
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;
  ~Channels();

  // Checks made before a file is opened on a channel, in this order: the channel number
  // (52), an empty name (52), a name the file-name rules refuse (64), the channel in use (55).
  void check_open(int channel, const std::string& name) const;

  void attach(int channel, std::unique_ptr<Channel> file);
  bool is_open(int channel) const noexcept;
  // The open file on the channel; 52 when none is open there.
  Channel& get(int channel) const;
  // Drops the channel without closing (the file has been closed already).
  void detach(int channel) noexcept;

  // Closes each listed channel that is open; an empty list closes every open channel.
  void close_channels(std::initializer_list<int> channels = {});
  // Closes each listed channel that is open without raising (an empty list: every channel):
  // the end after a failure.
  void close_quietly(std::initializer_list<int> channels = {}) noexcept;

  // A free channel number, lowest first from `from` on; 0 when all are taken.
  int free_channel(int from = kFirstChannel) const noexcept;

  // Changes whenever a file is attached to a channel or leaves one: whoever looked a file up
  // may keep it while this stays the same.
  std::uint64_t generation() const noexcept { return generation_; }

 private:
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> open_{};
  std::uint64_t generation_ = 0;
};

}  // namespace mapdb
