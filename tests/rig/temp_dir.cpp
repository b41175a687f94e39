/*
 * Makes uniquely named directories for tests and deletes them with their contents.
 */
#include "rig/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace veluna {

std::filesystem::path MakeTempDirectory(const std::string& name) {
  // mkdtemp overwrites the six X in place, so pattern then holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / ("veluna-" + name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace veluna
