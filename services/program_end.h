#pragma once
// Program end: the normal end, the end after an untrapped error, and the end after a break or
// a stop signal, each with the terminal restored and the right exit status.

#include <functional>
#include <string>

#include "services/errors/runtime_error.h"
#include "services/services.h"

namespace mapdb {

// How a run ended, as the process should report it.
struct EndStatus {
  int exit_code = 0;  // 0 normal; the error number after an untrapped error; 255 fatal
  int signal = 0;     // raised again after the end (SIGINT for a break, SIGTERM, SIGHUP)
};

// The report of an untrapped error, as the bytes written to standard output:
// a line end, the text, " in line N of module NAME at address XXXX:XXXX", a line end.
std::string untrapped_error_report(const RuntimeError& error, const std::string& module_name);

// Runs the program's body and ends it every way it can end: the normal end (channels closed
// with their results checked), an untrapped error (the report after the screen is restored),
// a break or a stop signal. The key wait "Hit any key to return to system" follows an error or
// a typed break when both streams are the terminal.
EndStatus run_program(Services& services, const std::function<void()>& body);

// Ends the process with the status: raises the signal with its default action, or exits.
[[noreturn]] void exit_process(const EndStatus& status);

// The whole life of a real program: start_services, the console on the process's terminal,
// the body, the end. Start-up failures end with status 255.
[[noreturn]] void program_main(const std::string& module_name,
                               const std::function<void(Services&)>& body);

}  // namespace mapdb
