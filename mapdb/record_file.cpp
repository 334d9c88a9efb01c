#include "mapdb/record_file.h"
