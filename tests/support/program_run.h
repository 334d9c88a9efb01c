#pragma once
// Runs a built program in line mode: a dialogue on standard input, the transcript from
// standard output, and how it ended.

#include <string>
#include <vector>

namespace mapdb::testing {

// How a program run ended.
struct ProgramEnd {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
  long peak_kib = 0;   // the program's peak resident set size
};

struct ProgramResult : ProgramEnd {
  std::string output;
};

// Runs bin_dir()/program in `directory` with `input` as its standard input. When
// `signal_after_output` is not empty, the signal `signal` is sent once the output holds that
// text (the input is kept open until then).
ProgramResult run_in(const std::string& directory, const std::string& program,
                     const std::string& input, const std::string& signal_after_output = {},
                     int signal = 0);

// What a program given arguments wrote, and how it ended.
struct ArgumentsRun : ProgramEnd {
  std::string out;
  std::string err;
};

// Runs bin_dir()/program in `directory` with the arguments, standard input empty. With
// `output_file` (such as "/dev/full"), standard output goes to that file instead.
ArgumentsRun run_with_arguments(const std::string& directory, const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& output_file = {});

}  // namespace mapdb::testing
