// Placeholder entry point until the dialog framework lands.
#include <cstdio>

int main() {
  std::puts("corvel 1.0.0.1");
  return 0;
}
