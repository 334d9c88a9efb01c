#include "services/program_end.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "services/console/console_face.h"
#include "services/console/terminal_io.h"
#include "services/errors/stop_signals.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

constexpr int kFatalExitStatus = 255;

void give_back_terminal(Services& services) noexcept {
  try {
    services.console.flush();
  } catch (...) {
    // The screen could not be brought up to date; the terminal is given back all the same.
  }
  services.console.face().restore();
}

// After the terminal was given back: the last row of the dialogue, so the operator sees where
// and why the run ended. That is the cursor's row, or when it is empty (the cursor went on to
// a fresh row) the nearest row above it that holds something.
void show_last_row(Services& services) noexcept {
  try {
    const ScreenModel& screen = services.console.screen();
    int row = screen.row();
    auto blank = [&](int r) { return screen.last_shown_column(r) == 0; };
    while (row > 1 && blank(row)) --row;
    if (blank(row)) return;
    services.console.face().write_row_after_restore(screen, row);
  } catch (...) {
    // The row is a help to the operator; the end goes on without it.
  }
}

void wait_for_key_to_return(Services& services) {
  services.console.face().wait_key_after_restore("\nHit any key to return to system");
  services.io.write_output("\n");
}

EndStatus end_after_error(Services& services, const RuntimeError& error) {
  services.channels.close_quietly();
  give_back_terminal(services);
  show_last_row(services);
  services.io.write_output(untrapped_error_report(error, services.module_name));
  if (error.kind() != ErrorKind::Startup && services.io.at_terminal()) {
    wait_for_key_to_return(services);
  }
  return EndStatus{error.kind() == ErrorKind::Ordinary ? error.number() : kFatalExitStatus, 0};
}

EndStatus end_after_stop(Services& services, const ProgramStop& stop) {
  // After SIGTERM nobody waits for the key, and after SIGHUP the terminal is gone.
  const bool typed_break = stop.signal == SIGINT && services.io.at_terminal();
  if (typed_break && !stop.break_shown) {
    // A break that came during a conversion or as a signal says so, as one at a prompt does.
    services.console.write_text("*Break*");
    try {
      services.console.flush();
    } catch (...) {
      // The terminal is given back below all the same.
    }
  }
  services.channels.close_quietly();
  give_back_terminal(services);
  if (typed_break) {
    show_last_row(services);
    wait_for_key_to_return(services);
  }
  return EndStatus{128 + stop.signal, stop.signal};
}

}  // namespace

std::string untrapped_error_report(const RuntimeError& error, const std::string& module_name) {
  std::string report = "\n";
  report += error.text();
  if (error.kind() != ErrorKind::Startup) {
    report += " in ";
    report += "line ";
    report += std::to_string(error.report_line());
    report += " of ";
    report += "module ";
    report += module_name;
    report += " at address ";
    report += error.report_address();
  }
  report += "\n";
  return report;
}

EndStatus run_program(Services& services, const std::function<void()>& body) {
  try {
    try {
      body();
      // The normal end: every channel closed with its result checked, so a data base that
      // could not be stored is reported, not lost in silence.
      services.channels.close_channels();
      // A stop signal that came while the files were flushed (a long fdatasync) ends the run
      // as it would have a moment before: its caller learns of it.
      check_stop();
      give_back_terminal(services);
      return EndStatus{};
    } catch (const std::bad_alloc&) {
      raise_runtime_error(err::kOutOfMemory);
    }
  } catch (const RuntimeError& error) {
    return end_after_error(services, error);
  } catch (const ProgramStop& stop) {
    return end_after_stop(services, stop);
  }
}

void exit_process(const EndStatus& status) {
  std::fflush(nullptr);
  if (status.signal != 0) {
    // The caller sees the program ended by the signal (a shell shows 128 + its number).
    end_by_signal(status.signal);
  }
  std::exit(status.exit_code);
}

void program_main(const std::string& module_name, const std::function<void(Services&)>& body) {
  install_stop_handlers();
  TerminalIo& io = process_terminal_io();
  std::unique_ptr<ConsoleFace> face;
  try {
    face = make_process_face(io);
  } catch (...) {
    RuntimeError failure(kFatalExitStatus, SourcePlace::current(), ErrorKind::Startup,
                         "Error during run-time initialization");
    io.write_output(untrapped_error_report(failure, module_name));
    exit_process(EndStatus{kFatalExitStatus, 0});
  }
  Console console(*face);
  Services services(console, posix_file_system(), io, module_name);
  EndStatus status = run_program(services, [&] { body(services); });
  exit_process(status);
}

}  // namespace mapdb
