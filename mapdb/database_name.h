#pragma once
// The name of a data base and the names of its two files.

#include <string>

namespace mapdb {

struct DatabaseName {
  std::string name;             // as typed (leading blanks dropped, trailing blanks cut)
  std::string index_file;       // name + ".NDX"
  std::string coordinate_file;  // name + ".LSF"
};

inline DatabaseName database_name(const std::string& name) {
  return {name, name + ".NDX", name + ".LSF"};
}

}  // namespace mapdb
