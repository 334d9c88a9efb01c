#include "mapdb/map_database.h"
