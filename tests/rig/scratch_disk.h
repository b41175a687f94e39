#pragma once
// A small disk of a test's own: a tmpfs mounted in a mount namespace of the test's thread, so no
// other process sees it and it goes when the test process ends, whatever becomes of the test.
#include <cstddef>
#include <filesystem>

namespace veluna {

class ScratchDisk {
 public:
  // Mounts a tmpfs of `bytes` at dir (made when missing). Mounted() tells whether this process
  // may mount one; a test that needs it skips where it may not.
  ScratchDisk(const std::filesystem::path& dir, size_t bytes);
  ~ScratchDisk();
  ScratchDisk(const ScratchDisk&) = delete;
  ScratchDisk& operator=(const ScratchDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // From now on the disk is read-only; what was written onto it stays.
  bool MakeReadOnly();

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
};

}  // namespace veluna
