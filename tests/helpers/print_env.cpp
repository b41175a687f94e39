// Test child: for each variable named on its command line writes "NAME=value" or "NAME unset".
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* value = std::getenv(argv[i]);
    if (value != nullptr) {
      std::printf("%s=%s\n", argv[i], value);
    } else {
      std::printf("%s unset\n", argv[i]);
    }
  }
  return 0;
}
