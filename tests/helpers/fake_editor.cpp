// Test child standing in for a BBS's full-screen editor: "fake_editor SOURCE [ANY...]" writes
// the file SOURCE of the current directory as MSGTMP there, as if the caller had typed it.
// The rest of its arguments (port, speed, minutes, time-out) are not looked at.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 1;
  std::ofstream out("MSGTMP", std::ios::binary);
  out << in.rdbuf();
  return out ? 0 : 1;
}
