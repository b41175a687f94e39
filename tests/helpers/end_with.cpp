// Test child: "end_with N" ends with exit code N; "end_with signal N" ends by signal N.
#include <csignal>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "signal") == 0) {
    std::signal(std::atoi(argv[2]), SIG_DFL);
    std::raise(std::atoi(argv[2]));
  }
  return argc == 2 ? std::atoi(argv[1]) : 100;
}
