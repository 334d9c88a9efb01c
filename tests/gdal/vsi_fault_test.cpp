// The driver's file system seam under faults: a virtual file system /vsifault/ that keeps its
// files in GDAL's memory files and fails the Nth opening for writing, write, flush,
// truncation, close or rename. A copy of 2,000 points is failed at each of its calls in turn,
// over a data base and on a new name: the close reports it, and the files under the final
// names are the old data base byte for byte (or no file at all).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "cpl_vsi.h"
#include "cpl_vsi_virtual.h"
#include "gdal_utils.h"
#include "ogr_spatialref.h"
#include "tests/gdal/gdal_fixture.h"

namespace mapdb::testing {
namespace {

constexpr const char* kPrefix = "/vsifault/";
constexpr const char* kUnder = "/vsimem/under/";

struct Faults {
  int calls = 0;
  int fail_at = 0;     // 0: none fails
  std::string failed;  // the call that failed
  // Whether this call fails: an I/O error.
  bool fails(const std::string& what) {
    if (++calls != fail_at) return false;
    failed = what;
    errno = EIO;
    return true;
  }
};
Faults g_faults;

// The file of the memory folder a name of the fault file system stands for.
std::string under(const char* name) {
  if (std::strncmp(name, kPrefix, std::strlen(kPrefix)) == 0) name += std::strlen(kPrefix);
  return std::string(kUnder) + name;
}

// A file of the memory folder whose writing calls may fail.
class FaultHandle final : public VSIVirtualHandle {
 public:
  FaultHandle(VSILFILE* file, bool writing) : file_(file), writing_(writing) {}
  ~FaultHandle() override {
    if (file_ != nullptr) VSIFCloseL(file_);
  }
  int Seek(vsi_l_offset offset, int whence) override { return VSIFSeekL(file_, offset, whence); }
  vsi_l_offset Tell() override { return VSIFTellL(file_); }
  size_t Read(void* buffer, size_t size, size_t count) override {
    return VSIFReadL(buffer, size, count, file_);
  }
  size_t Write(const void* buffer, size_t size, size_t count) override {
    if (g_faults.fails("write")) return 0;
    return VSIFWriteL(buffer, size, count, file_);
  }
  int Eof() override { return VSIFEofL(file_); }
  int Flush() override {
    if (writing_ && g_faults.fails("flush")) return -1;
    return VSIFFlushL(file_);
  }
  int Truncate(vsi_l_offset length) override {
    if (g_faults.fails("truncate")) return -1;
    return VSIFTruncateL(file_, length);
  }
  int Close() override {
    const bool fail = writing_ && g_faults.fails("close");
    const int result = VSIFCloseL(std::exchange(file_, nullptr));
    return fail ? -1 : result;
  }

 private:
  VSILFILE* file_;
  bool writing_;
};

class FaultFileSystem final : public VSIFilesystemHandler {
 public:
  VSIVirtualHandle* Open(const char* name, const char* access, bool, CSLConstList) override {
    const bool writing = std::strpbrk(access, "wa+") != nullptr;
    if (writing && g_faults.fails(std::string("open ") + name)) return nullptr;
    VSILFILE* file = VSIFOpenL(under(name).c_str(), access);
    return file == nullptr ? nullptr : new FaultHandle(file, writing);
  }
  int Stat(const char* name, VSIStatBufL* stat, int flags) override {
    return VSIStatExL(under(name).c_str(), stat, flags);
  }
  int Unlink(const char* name) override { return VSIUnlink(under(name).c_str()); }
  int Mkdir(const char* name, long mode) override { return VSIMkdir(under(name).c_str(), mode); }
  int Rmdir(const char* name) override { return VSIRmdir(under(name).c_str()); }
  char** ReadDirEx(const char* name, int count) override {
    return VSIReadDirEx(under(name).c_str(), count);
  }
  int Rename(const char* from, const char* to) override {
    if (g_faults.fails(std::string("rename to ") + to)) return -1;
    return VSIRename(under(from).c_str(), under(to).c_str());
  }
};

void install_fault_file_system() {
  static const bool installed = [] {
    VSIFileManager::InstallHandler(kPrefix, new FaultFileSystem());
    return true;
  }();
  ASSERT_TRUE(installed);
}

std::string bytes_of(const std::string& name) {
  std::string bytes;
  if (VSILFILE* file = VSIFOpenL(name.c_str(), "rb")) {
    char buffer[65536];
    std::size_t n = 0;
    while ((n = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    VSIFCloseL(file);
  }
  return bytes;
}

// Every file under the memory folder, with its bytes.
std::map<std::string, std::string> memory_files() {
  std::map<std::string, std::string> found;
  char** names = VSIReadDir(kUnder);
  for (int i = 0; names != nullptr && names[i] != nullptr; ++i) {
    found[names[i]] = bytes_of(std::string(kUnder) + names[i]);
  }
  CSLDestroy(names);
  return found;
}

// The names of the files that are not as they were: changed, gone or new.
std::vector<std::string> changed_files(const std::map<std::string, std::string>& before) {
  std::map<std::string, std::string> now = memory_files();
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    const auto found = now.find(name);
    if (found == now.end()) {
      changed.push_back(name + " (gone)");
    } else if (found->second != bytes) {
      changed.push_back(name);
    }
    if (found != now.end()) now.erase(found);
  }
  for (const auto& [name, bytes] : now) changed.push_back(name + " (new)");
  return changed;
}

class VsiFaults : public BuilderDatabases {
 protected:
  void SetUp() override {
    BuilderDatabases::SetUp();
    install_fault_file_system();
    VSIMkdir(kUnder, 0777);
    write_source("SRC.NDX", 2000, "SRC");
    write_source("OLD.NDX", 1500, "OLD");
  }
  void TearDown() override {
    g_faults = Faults{};
    VSIRmdirRecursive(kUnder);
  }

  static void write_source(const std::string& name, int points, const char* title) {
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MapDB");
    const std::string title_option = std::string("TITLE=") + title;
    const char* options[] = {title_option.c_str(), nullptr};
    DatasetPtr out(
        driver->Create((kUnder + name).c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(options)));
    ASSERT_NE(out, nullptr);
    OGRLayer* layer = out->CreateLayer("points", &wgs84, wkbPoint, nullptr);
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < points; ++i) {
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetGeometry(std::make_unique<OGRPoint>(-118 + i * 0.001, 34 + i * 0.0005).get());
      ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
  }

  // DB as a copy of OLD, or nothing of that name.
  static void set_up_db(bool existing) {
    for (const char* extension : {"NDX", "LSF", "prj"}) {
      const std::string db = std::string(kUnder) + "DB." + extension;
      VSIUnlink(db.c_str());
      if (!existing) continue;
      const std::string bytes = bytes_of(std::string(kUnder) + "OLD." + extension);
      VSILFILE* file = VSIFOpenL(db.c_str(), "wb");
      VSIFWriteL(bytes.data(), 1, bytes.size(), file);
      VSIFCloseL(file);
    }
  }

  // ogr2ogr's copy of SRC onto /vsifault/DB.NDX, opened for update (ogr2ogr -overwrite) or
  // created; the failures reported once the target is open. Only the calls made after it is
  // open count: GDAL's own probing of the file is no part of the driver.
  static std::vector<std::string> copy(bool existing) {
    DatasetPtr source = open_vector(std::string(kUnder) + "SRC.NDX");
    EXPECT_NE(source, nullptr);
    const std::string target = std::string(kPrefix) + "DB.NDX";
    const int fail_at = std::exchange(g_faults.fail_at, 0);
    GDALDatasetH out = nullptr;
    if (existing) {
      out = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    } else {
      out = GDALCreate(GDALGetDriverByName("MapDB"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    }
    EXPECT_NE(out, nullptr);
    g_faults.calls = 0;
    g_faults.fail_at = fail_at;
    const char* const overwrite[] = {"-overwrite", nullptr};
    const char* const fresh[] = {nullptr};
    GDALVectorTranslateOptions* options =
        GDALVectorTranslateOptionsNew(const_cast<char**>(existing ? overwrite : fresh), nullptr);
    GDALDatasetH handle = source.get();
    GdalErrors errors;
    GDALVectorTranslate(nullptr, out, 1, &handle, options, nullptr);
    GDALVectorTranslateOptionsFree(options);
    GDALClose(out);
    return errors.failures;
  }
};

TEST_F(VsiFaults, EveryFailedCallOfACopyIsReportedAndKeepsTheOldFiles) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over a data base" : "on a new name");
    set_up_db(existing);
    const std::map<std::string, std::string> before = memory_files();
    g_faults = Faults{};
    ASSERT_EQ(copy(existing), std::vector<std::string>{});
    const int calls = g_faults.calls;
    ASSERT_GT(calls, 10);
    EXPECT_EQ(bytes_of(std::string(kUnder) + "DB.NDX"), bytes_of(std::string(kUnder) + "SRC.NDX"));
    EXPECT_EQ(bytes_of(std::string(kUnder) + "DB.LSF"), bytes_of(std::string(kUnder) + "SRC.LSF"));
    for (int n = 1; n <= calls; ++n) {
      set_up_db(existing);
      g_faults = Faults{};
      g_faults.fail_at = n;
      const std::vector<std::string> failures = copy(existing);
      SCOPED_TRACE("call " + std::to_string(n) + ": " + g_faults.failed);
      // Said by the driver, or by GDAL when the call was its own (opening the data base).
      ASSERT_FALSE(failures.empty()) << ::testing::PrintToString(changed_files(before));
      EXPECT_NE(failures.front().find("/vsifault/DB.NDX"), std::string::npos) << failures.front();
      // The old files as they were, and nothing else left.
      EXPECT_EQ(changed_files(before), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace mapdb::testing
