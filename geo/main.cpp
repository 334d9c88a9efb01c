#include <cstdio>

int main() {
  std::fputs("geomapdb: not built yet\n", stderr);
  return 1;
}
