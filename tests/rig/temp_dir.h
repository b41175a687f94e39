#pragma once
// A fresh directory of a test's own under the system's temporary directory, removed with all it
// holds when the object goes.
#include <filesystem>
#include <string>

namespace veluna {

// Makes a directory named "veluna-NAME-" and six random characters; whoever calls removes it.
std::filesystem::path MakeTempDirectory(const std::string& name);

class TempDir {
 public:
  explicit TempDir(const std::string& name) : path_(MakeTempDirectory(name)) {}
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace veluna
