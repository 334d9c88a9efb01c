#pragma once
// The fixture of a builder run end to end in line mode: a directory of its own, the program
// run there with the dialogue on standard input (and a signal sent when the output reaches a
// text), and the records of the data bases it wrote there.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "tests/support/hex_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb::testing {

class BuilderRun : public ::testing::Test {
 protected:
  // The program, the data base its tests name most, and its coordinate record length.
  BuilderRun(std::string program, std::string database, std::size_t coordinate_record_length)
      : program_(std::move(program)),
        database_(std::move(database)),
        coordinate_record_length_(coordinate_record_length) {}

  ProgramResult run(const std::string& input, const std::string& signal_after_output = {},
                    int signal = 0) {
    return run_in(dir.path(), program_, input, signal_after_output, signal);
  }
  // Record n of the index or the coordinate file, as hex_bytes.
  std::string index(int n) const { return index(n, database_); }
  std::string index(int n, const std::string& name) const {
    return record_hex(dir.read(name + ".NDX"), 20, n);
  }
  std::string coordinates(int n) const { return coordinates(n, database_); }
  std::string coordinates(int n, const std::string& name) const {
    return record_hex(dir.read(name + ".LSF"), coordinate_record_length_, n);
  }

  TempDir dir;

 private:
  std::string program_;
  std::string database_;
  std::size_t coordinate_record_length_;
};

}  // namespace mapdb::testing
