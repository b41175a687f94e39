// Test child: "exitinfo_edit OFFSET VALUE" prints the 16-bit little-endian word at OFFSET of
// EXITINFO.BBS in the current directory, then replaces it by VALUE. Exit code 1 when the file
// is not there or too short.
#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const long offset = std::atol(argv[1]);
  const unsigned value = static_cast<unsigned>(std::atol(argv[2]));
  std::fstream file("EXITINFO.BBS", std::ios::in | std::ios::out | std::ios::binary);
  unsigned char word[2];
  if (!file.seekg(offset) || !file.read(reinterpret_cast<char*>(word), 2)) return 1;
  std::printf("%u\n", word[0] | (word[1] << 8));
  word[0] = static_cast<unsigned char>(value), word[1] = static_cast<unsigned char>(value >> 8);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(word), 2);
  return file ? 0 : 1;
}
