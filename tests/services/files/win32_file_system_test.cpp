// The Win32 file system against the real one of Windows (or Wine): UTF-8 names, the
// one-writer lock, sharing violations of other programs, folders and missing paths, each
// with the run-time error the programs raise.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "services/files/file.h"
#include "services/files/file_system.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::error_of;
using testing::TempDir;

TEST(Win32FileSystem, NamesAreUtf8AndReachTheirUnicodeFile) {
  TempDir dir;
  FileSystem& files = system_file_system();
  const std::string name = dir.file("Z\xc3\xbcrich \xe4\xb8\xad.NDX");  // "Zürich 中.NDX"
  std::unique_ptr<File> file = File::open_record(files, name);
  file->write_at("ABCD", 4, 0);
  file->close();
  const std::filesystem::path wide =
      std::filesystem::path(dir.path()) / std::filesystem::path(L"Z\u00fcrich \u4e2d.NDX");
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_EQ(std::filesystem::file_size(wide), 4u);

  // A name that is no UTF-8 is read in the ANSI code page, as a command line gives it.
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::path(dir.path()) /
                                                std::filesystem::path(L"\u00e9t\u00e9")));
  const std::string utf8_folder = dir.file("\xc3\xa9t\xc3\xa9");
  EXPECT_TRUE(files.directory_exists(utf8_folder));
  if (GetACP() == 1252) {
    EXPECT_TRUE(files.directory_exists(dir.file("\xe9t\xe9")));
  }
}

TEST(Win32FileSystem, OneWriterAtATimeAndTheLockStandsInNoReadersWay) {
  TempDir dir;
  FileSystem& files = system_file_system();
  const std::string name = dir.file("ONE.NDX");
  std::unique_ptr<File> first = File::open_record(files, name);
  first->lock();
  first->write_at("12345678", 8, 0);
  first->sync();
  std::unique_ptr<File> second = File::open_record(files, name);
  EXPECT_EQ(error_of([&] { second->lock(); }), 70);
  // Reads and writes through another handle still pass: the lock lies beyond every record.
  std::unique_ptr<File> reader = File::open_input(files, name);
  char bytes[8] = {};
  EXPECT_EQ(reader->read(bytes, sizeof bytes), 8u);
  EXPECT_EQ(std::string(bytes, 8), "12345678");
  // Two opens of one name are one file; another name is another file.
  EXPECT_TRUE(reader->is_same_file(*first));
  std::unique_ptr<File> other = File::open_record(files, dir.file("OTHER.NDX"));
  EXPECT_FALSE(other->is_same_file(*first));
  first->close();
  EXPECT_EQ(error_of([&] { second->lock(); }), 0);
}

TEST(Win32FileSystem, AnotherProgramsSharingViolationIsPermissionDenied) {
  TempDir dir;
  dir.write("HELD.TXT", "1,2,3\r\n");
  const std::wstring wide = std::filesystem::path(dir.file("HELD.TXT")).wstring();
  // Opened for no sharing at all, as some editors and copy tools do.
  const HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FileSystem& files = system_file_system();
  EXPECT_EQ(error_of([&] { File::open_input(files, dir.file("HELD.TXT")); }), 70);
  EXPECT_EQ(error_of([&] { File::open_record(files, dir.file("HELD.TXT")); }), 70);
  CloseHandle(held);
  EXPECT_EQ(error_of([&] { File::open_input(files, dir.file("HELD.TXT")); }), 0);
}

TEST(Win32FileSystem, MissingFilesFoldersAndFoldersAsFiles) {
  TempDir dir;
  FileSystem& files = system_file_system();
  EXPECT_EQ(error_of([&] { File::open_input(files, dir.file("NONE.TXT")); }), 53);
  EXPECT_EQ(error_of([&] { File::open_input(files, dir.file("NODIR/NONE.TXT")); }), 76);
  EXPECT_EQ(error_of([&] { File::open_input(files, dir.file("NODIR\\NONE.TXT")); }), 76);
  EXPECT_EQ(error_of([&] { File::open_record(files, dir.file("NODIR/X.NDX")); }), 76);
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("FOLDER")));
  EXPECT_EQ(error_of([&] { File::open_input(files, dir.file("FOLDER")); }), 75);
  EXPECT_EQ(error_of([&] { File::open_record(files, dir.file("FOLDER")); }), 75);
  // Made once, never made again over a file that is there.
  const int fd = files.open(dir.file("NEW.LSF"), OpenMode::CreateNew);
  files.close(fd);
  try {
    files.open(dir.file("NEW.LSF"), OpenMode::CreateNew);
    ADD_FAILURE() << "made again";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code, EEXIST);
  }
  EXPECT_EQ(error_of([&] { File::open_input(files, std::string("A\0B", 3)); }), 64);
}

}  // namespace
}  // namespace mapdb
