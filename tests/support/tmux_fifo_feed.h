#pragma once
// A point file that is a FIFO, fed by the test at its own pace: a program under tmux waits on
// it as on a slow file, for exactly as long as the test wants, with no clock involved.

#include <atomic>
#include <string>
#include <thread>

namespace mapdb::testing {

class FifoFeed {
 public:
  // Makes the FIFO at `path`.
  explicit FifoFeed(std::string path);
  // Stops feeding and closes the FIFO: the reader meets the file's end.
  ~FifoFeed();
  FifoFeed(const FifoFeed&) = delete;
  FifoFeed& operator=(const FifoFeed&) = delete;

  // Opens the FIFO for writing once the program opens it to read (an open for reading waits
  // for a writer); false when it never does.
  bool open();
  // Writes all of the text (opening the FIFO first); false when the program never opened it
  // or has closed it.
  bool write(const std::string& text);
  // Goes on writing the text, again and again, until the reader closes the FIFO: a file that
  // never ends.
  void write_until_closed(const std::string& text);
  // The file's end for the reader; the feeding stops.
  void close();

 private:
  std::string path_;
  int fd_ = -1;
  std::thread feeder_;
  std::atomic<bool> stop_{false};
};

}  // namespace mapdb::testing
