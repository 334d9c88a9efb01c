#include "builder/naming.h"

#include "mapdb/map_database.h"
#include "services/errors/runtime_error.h"
#include "services/input/text_input.h"
#include "services/input/text_services.h"
#include "services/services.h"

namespace mapdb {
namespace {

// The channel the probe opens a file of the data base on: the data base's own index channel while
// no data base is open, otherwise a free one, so an open data base is never disturbed.
int probe_channel(const Channels& channels) {
  if (!channels.is_open(kIndexChannel)) return kIndexChannel;
  int channel = channels.free_channel(kCoordinateChannel + 1);
  return channel != 0 ? channel : kIndexChannel;
}

// Opens the file for input under the error trap and closes it again: whether it exists.
ProbeStatus probe(Services& services, const std::string& file_name) {
  ProbeStatus status = ProbeStatus::Exists;
  const int channel = probe_channel(services.channels);
  services.trap.arm([&](ErrorTrap&) { error_report_handler(services, status); });
  services.trap.guard(
      [&] { open_text_input(services.channels, services.files, file_name, channel); });
  services.trap.disarm();
  if (status == ProbeStatus::Exists) services.channels.close_channels({channel});
  return status;
}

}  // namespace

void enter_database_name(Services& services, DatabaseName& names) {
  Console& console = services.console;
  console.clear_screen();
  for (;;) {
    std::string name = console.prompted_text("ENTER MAP DATA BASE NAME: ");
    if (!name.empty() && find_text(1, name, " ") != 0) {
      console.print_text("ENTRY CONTAINS A BLANK. AN INVALID DOS FILENAME", PrintEnd::EndLine);
      console.print_text("WOULD BE CREATED - PLEASE RE-ENTER", PrintEnd::EndLine);
      continue;
    }
    if (name.empty()) {
      names.name.clear();
    } else {
      // The files are named as the file system spells what the operator saw typed.
      names = database_name(console.file_name(name));
      names.name = name;
    }
    return;
  }
}

void error_report_handler(Services& services, ProbeStatus& status) {
  if (services.trap.error_number() == err::kFileNotFound) {
    status = ProbeStatus::Missing;
  } else {
    Console& console = services.console;
    console.print_text("AN ERROR ", PrintEnd::NextZone);
    console.print_integer(static_cast<std::int16_t>(services.trap.error_number()),
                          PrintEnd::NextZone);
    console.print_text(" HAS OCCURRED(SEE QUELMA MANUAL)", PrintEnd::EndLine);
    console.print_text("HIT ANY KEY TO RETRY", PrintEnd::EndLine);
    console.wait_key();
    status = ProbeStatus::Failed;
  }
  services.trap.continue_after();
}

bool check_database_exists(Services& services, const DatabaseName& names) {
  ProbeStatus status = probe(services, names.index_file);
  // A coordinate file without its index file (or a link of that name) would be written over
  // as well: it is asked for in the same way.
  if (status == ProbeStatus::Missing) status = probe(services, names.coordinate_file);
  if (status == ProbeStatus::Failed) return false;
  if (status == ProbeStatus::Missing) return true;

  Console& console = services.console;
  console.print_text("A FILE WITH THE NAME OF ", PrintEnd::Stay);
  console.print_text(names.name, PrintEnd::Stay);
  console.print_text(" ALREADY EXISTS", PrintEnd::EndLine);
  const std::string reply = upper_text(console.prompted_text("DO YOU WANT TO CONTINUE(Y/N)? "));
  return text_equal(reply, "Y");
}

}  // namespace mapdb
