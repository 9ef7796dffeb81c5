#include <cstdio>

int main() {
  std::printf("orlix %s\n", "0.1.0");
  return 0;
}
