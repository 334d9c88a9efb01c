// Runs a built program on Windows: CreateProcess with pipes for its standard streams. Windows
// has no POSIX signals to send: the tests that send them skip themselves there.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/test_paths.h"

namespace mapdb::testing {
namespace {

constexpr DWORD kTimeLimitMs = 60000;

// Converts UTF-8 in two calls: the first, without a buffer, returns the length, and the second
// fills the string. The size is passed explicitly, so no terminator is counted.
std::wstring wide(const std::string& text) {
  // The conversion call rejects a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                      length);
  return result;
}

// One word of a command line as the C run-time splits it again.
std::wstring quoted(const std::wstring& word) {
  // An empty word still needs quotes, or it would vanish from the command line and shift the
  // arguments after it.
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t ch : word) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote: each is doubled and one more escapes the
    // quote. One backslash and a quote become three backslashes and a quote; before other
    // characters the count stays as it is.
    if (ch == L'"') backslashes = backslashes * 2 + 1;
    result.append(backslashes, L'\\');
    backslashes = 0;
    result.push_back(ch);
  }
  // The closing quote follows, so trailing backslashes are doubled to keep them from escaping it:
  // a word ending in one backslash gets two.
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

// A pipe whose `child_end` (0 read, 1 write) the program inherits.
struct Pipe {
  // There is no destructor: the functions that make a pipe close both ends themselves, each at the
  // point where its closing matters.
  HANDLE ends[2] = {nullptr, nullptr};
  explicit Pipe(int child_end) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) throw std::runtime_error("CreatePipe");
    // Both ends are created inheritable, then the test's end is withdrawn. If the program
    // inherited the write end of its own input, it would never see that input end.
    SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
  }
};

HANDLE null_device(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                     nullptr);
}

// Reads until the pipe breaks, which happens once each write handle is closed, so the caller must
// first close its own copy of the write end.
void read_all(HANDLE from, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

struct Started {
  PROCESS_INFORMATION process{};
};

// Starts bin_dir()/program.exe in `directory` with the three handles as its streams.
Started start(const std::string& directory, const std::string& program,
              const std::vector<std::string>& arguments, HANDLE in, HANDLE out, HANDLE err) {
  // The program is passed as the first word of the command line rather than separately, so a path
  // with blanks must be quoted.
  std::wstring command = quoted(wide(bin_dir() + "/" + program + ".exe"));
  for (const std::string& argument : arguments) command += L" " + quoted(wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  Started started;
  const std::wstring folder = wide(directory);
  // CreateProcessW may modify the command line, hence the writable buffer. Handle inheritance has
  // to be on for the three streams to reach the program.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                      &startup, &started.process)) {
    throw std::runtime_error("cannot start " + program);
  }
  // Only the process handle is needed from here on; finish closes that one.
  CloseHandle(started.process.hThread);
  return started;
}

// Waits for the end (ending the program after the time limit); its exit code and peak memory.
void finish(const Started& started, int& exit_code, long& peak_kib) {
  if (WaitForSingleObject(started.process.hProcess, kTimeLimitMs) != WAIT_OBJECT_0) {
    TerminateProcess(started.process.hProcess, 255);
    // TerminateProcess returns before the process is gone, so a second wait is needed before its
    // exit code is read.
    WaitForSingleObject(started.process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(started.process.hProcess, &code);
  // Codes above the int range turn negative, as with 0xC0000005 after an access violation.
  exit_code = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(started.process.hProcess, &memory, sizeof memory)) {
    // The working set is counted in bytes. If the query fails, the caller's value stays unchanged.
    peak_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  CloseHandle(started.process.hProcess);
}

}  // namespace

ProgramResult run_in(const std::string& directory, const std::string& program,
                     const std::string& input, const std::string& signal_after_output, int signal) {
  if (!signal_after_output.empty() || signal != 0) {
    throw std::runtime_error("Windows has no signals to send: the test should skip itself");
  }
  Pipe in(0);
  Pipe out(1);
  const HANDLE err = null_device(GENERIC_WRITE);
  const Started started = start(directory, program, {}, in.ends[0], out.ends[1], err);
  // The program holds its own copies by now. Keeping the output's write end open here would leave
  // the reader waiting after the program ends.
  CloseHandle(in.ends[0]);
  CloseHandle(out.ends[1]);
  CloseHandle(err);
  // The dialogue is written while the output is read, so neither pipe fills up and stops both.
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < input.size()) {
      DWORD put = 0;
      // WriteFile takes a 32-bit count, so the dialogue goes out in pieces of at most 64 KiB.
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
      // Fails when the program ends without reading all its input; the rest is dropped.
      if (!WriteFile(in.ends[1], input.data() + written, ask, &put, nullptr)) break;
      written += put;
    }
    // Closing the write end is what gives the program its end of input.
    CloseHandle(in.ends[1]);
  });
  ProgramResult result;
  std::thread reader([&] { read_all(out.ends[0], result.output); });
  // Waits for the process before joining: its end, natural or forced by the time limit, breaks the
  // pipes and so releases both threads.
  finish(started, result.exit_code, result.peak_kib);
  writer.join();
  reader.join();
  CloseHandle(out.ends[0]);
  return result;
}

ArgumentsRun run_with_arguments(const std::string& directory, const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& output_file) {
  Pipe out(1);
  Pipe err(1);
  const HANDLE in = null_device(GENERIC_READ);
  HANDLE file = nullptr;
  if (!output_file.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // A relative name is resolved in the test's own directory, since `directory` applies to the
    // started program alone.
    file = CreateFileW(wide(output_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + output_file);
  }
  const Started started =
      start(directory, program, arguments, in, file != nullptr ? file : out.ends[1], err.ends[1]);
  // With an output file, the program never receives the pipe's write end, so closing it here ends
  // out_reader at once and leaves result.out empty.
  for (HANDLE handle : {in, out.ends[1], err.ends[1]}) CloseHandle(handle);
  if (file != nullptr) CloseHandle(file);
  ArgumentsRun result;
  // One thread per stream, so a program that fills one pipe is not stuck while the other is being
  // read.
  std::thread out_reader([&] { read_all(out.ends[0], result.out); });
  std::thread err_reader([&] { read_all(err.ends[0], result.err); });
  finish(started, result.exit_code, result.peak_kib);
  out_reader.join();
  err_reader.join();
  CloseHandle(out.ends[0]);
  CloseHandle(err.ends[0]);
  return result;
}

}  // namespace mapdb::testing
