#pragma once
// The naming step of a data base: the name asked for and refused when it holds a blank, the
// probe for an existing index file under the error trap, and the question before an existing
// data base is written over.

#include "mapdb/database_name.h"

namespace mapdb {

struct Services;

// What the probe found.
enum class ProbeStatus : int { Exists = 0, Missing = 1, Failed = 2 };

// Clears the screen and asks for the name until it holds no blank. An empty name leaves the
// file names as they were: it is the signal to keep the current data base.
void enter_database_name(Services& services, DatabaseName& names);

// True when the name may be used: neither file of the data base exists (the index file is
// probed first, then the coordinate file), or the operator agrees to write over it. The probe
// never disturbs an open data base and leaves no file open.
bool check_database_exists(Services& services, const DatabaseName& names);

// The handler armed for the probe: a missing file is the expected answer; any other error is
// shown with its number and a key wait.
void error_report_handler(Services& services, ProbeStatus& status);

}  // namespace mapdb
