#pragma once
// The files a writer through GDAL leaves beside a data base when it is stopped before its
// files are in place (NAME.NDX.part0, NAME.LSF.part0.old, ...): named by --check, so that a
// person finds them; the next writer on the name removes them.

#include <ostream>

namespace mapdb {

class FileSystem;
struct DatabaseName;

// Writes a line for each such file that exists; nothing when there is none.
void report_left_over_parts(FileSystem& file_system, const DatabaseName& files, std::ostream& err);

}  // namespace mapdb
