#pragma once
// The command line that starts a built program. A cross build's programs cannot run on this
// machine by themselves: there each one is started under the emulator the build names
// (qemu-user), as ctest starts the test programs.

#include <unistd.h>

#include <string>
#include <vector>

namespace mapdb::testing {

class ProgramCommand {
 public:
  // Made before fork(): exec() then allocates nothing.
  ProgramCommand(const std::string& path, const std::vector<std::string>& arguments) {
    const std::string emulator = MAPDB_TEST_EMULATOR;
    if (!emulator.empty()) words_.push_back(emulator);
    words_.push_back(path);
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }
  // Replaces this process by the program; returns only when that fails.
  void exec() const { ::execv(argv_[0], argv_.data()); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace mapdb::testing
