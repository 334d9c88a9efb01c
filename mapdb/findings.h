#pragma once
// What a check of a data base reports: each finding with its file and record number, counted
// as it goes to whoever listens.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace mapdb {

enum class DatabaseFile { Index, Coordinate };

// A problem makes a data base inconsistent; records missing, that the header counts but the
// file does not hold, are a problem that leaves the data base incomplete. Records left over
// beyond the counted ones are no fault: a data base written over an older one keeps them.
enum class FindingKind { Problem, Missing, LeftOver };

struct Finding {
  FindingKind kind;
  DatabaseFile file;
  std::uint64_t record;  // 1-based; 0 when the finding concerns the file as a whole
  std::string text;
};

// Where a finding is and what it says: "XY.NDX record 3: ..." or, for a finding about the
// file as a whole or records left over, "XY.LSF: ...".
std::string finding_place(const Finding& finding, const std::string& index_file,
                          const std::string& coordinate_file);

using FindingSink = std::function<void(const Finding&)>;
// Whether the sink takes a finding of that kind now; the others are only counted. A sink that
// keeps only the first problem thus costs nothing for the rest. Empty: every finding.
using FindingInterest = std::function<bool(FindingKind)>;

// Passes findings to the sink (if any), counting the problems and the missing records. The
// text of a finding is made only when there is a sink to take it: a reader that only counts
// (or a file full of faults read for its points) makes none.
class FindingReport {
 public:
  explicit FindingReport(FindingSink sink, FindingInterest interest = {})
      : sink_(std::move(sink)), interest_(std::move(interest)) {}

  template <typename MakeText>
  void report(FindingKind kind, DatabaseFile file, std::uint64_t record, MakeText&& make_text) {
    if (kind != FindingKind::LeftOver) ++problems_;
    if (sink_ && (!interest_ || interest_(kind))) {
      sink_(Finding{kind, file, record, std::string(make_text())});
    }
  }
  template <typename MakeText>
  void problem(DatabaseFile file, std::uint64_t record, MakeText&& make_text) {
    report(FindingKind::Problem, file, record, std::forward<MakeText>(make_text));
  }
  std::uint64_t problem_count() const noexcept { return problems_; }

 private:
  FindingSink sink_;
  FindingInterest interest_;
  std::uint64_t problems_ = 0;
};

}  // namespace mapdb
