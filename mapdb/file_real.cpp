#include "mapdb/file_real.h"
