#include <cstdio>

int main() {
  std::fputs("xymapdb: not built yet\n", stderr);
  return 1;
}
