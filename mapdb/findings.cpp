/*
 * Builds the text that locates and states a finding.
 */
#include "mapdb/findings.h"

namespace mapdb {

std::string finding_place(const Finding& finding, const std::string& index_file,
                          const std::string& coordinate_file) {
  std::string text = finding.file == DatabaseFile::Index ? index_file : coordinate_file;
  // A LeftOver finding goes without its number even when record is above 0.
  if (finding.record > 0 && finding.kind != FindingKind::LeftOver) {
    text += " record " + std::to_string(finding.record);
  }
  return text + ": " + finding.text;
}

}  // namespace mapdb
