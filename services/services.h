#pragma once
// The services layer of one program: its console, channels, error trap, file system and the
// terminal's streams. Builders get this and nothing below it.

#include <string>

#include "services/console/console.h"
#include "services/errors/error_trap.h"
#include "services/files/channels.h"

namespace mapdb {

class FileSystem;
class TerminalIo;

struct Services {
  Console& console;
  FileSystem& files;
  TerminalIo& io;
  // The program's name in capitals, padded with blanks to 8 characters ("XYMAPDB ").
  std::string module_name;
  Channels channels;
  ErrorTrap trap;

  Services(Console& console_, FileSystem& files_, TerminalIo& io_, std::string module)
      : console(console_), files(files_), io(io_), module_name(std::move(module)) {}
};

}  // namespace mapdb
