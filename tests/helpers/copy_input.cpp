// Test child: copies standard input to standard output.
#include <cstdio>

int main() {
  int c;
  while ((c = std::getchar()) != EOF) std::putchar(c);
  return 0;
}
