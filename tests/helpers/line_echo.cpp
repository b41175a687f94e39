// Test child on the caller's line: "line_echo FD" reads one line (up to LF) from descriptor FD
// and answers "child got: " and that line with CR LF on the same descriptor. Exit code 1 when
// the line gave nothing.
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = std::atoi(argv[1]);
  std::string text;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') text += c;
  if (text.empty()) return 1;
  const std::string answer = "child got: " + text + "\r\n";
  return write(fd, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 3;
}
