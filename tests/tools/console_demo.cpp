// Shows a few texts at known places and colours on the process's console, waits for one key,
// gives the terminal back and writes the key's code to the file named by its argument.

#include <cstdio>
#include <memory>
#include <string>

#include "services/console/console.h"
#include "services/console/console_face.h"
#include "services/console/terminal_io.h"
#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"

int main(int argc, char** argv) {
  using namespace mapdb;
  install_stop_handlers();
  std::unique_ptr<ConsoleFace> face = make_process_face(process_terminal_io());
  Console console(*face);
  std::string key;
  try {
    console.set_colors(15, 1);
    console.set_width(80);
    console.clear_screen();
    console.print_text("CONSOLE DEMO", PrintEnd::EndLine);
    console.print_text("AN ERROR ", PrintEnd::NextZone);
    console.print_integer(53, PrintEnd::NextZone);
    console.print_text("LAST", PrintEnd::EndLine);
    console.move_cursor(10, 30);
    console.set_colors(14, 4);
    console.print_text("YELLOW ON RED", PrintEnd::Stay);
    console.set_colors(15, 1);
    console.move_cursor(12, 1);
    console.print_text("\xC9\xCD\xBB \x82", PrintEnd::Stay);
    console.move_cursor(25, 1);
    console.print_text("ROW 25 MESSAGE", PrintEnd::Stay);
    key = console.wait_key();
  } catch (const ProgramStop&) {
    face->restore();
    return 1;
  } catch (const RuntimeError& error) {
    face->restore();
    return error.number();
  }
  face->restore();
  if (argc > 1) {
    if (std::FILE* out = std::fopen(argv[1], "w")) {
      std::fprintf(out, "%d\n", static_cast<unsigned char>(key[0]));
      std::fclose(out);
    }
  }
  return 0;
}
