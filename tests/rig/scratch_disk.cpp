/*
 * Mounts a size-limited tmpfs in a mount namespace of the calling thread, can turn it read-only,
 * and detaches it at the end.
 */
#include "rig/scratch_disk.h"

#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace veluna {

namespace {

// A namespace of this thread's own, whose mounts do not reach the system's.
bool OwnMountNamespace() {
  // Without the private setting, a shared root would carry the new mount back to the system.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

ScratchDisk::ScratchDisk(const std::filesystem::path& dir, size_t bytes) : dir_(dir) {
  std::error_code ignored;
  std::filesystem::create_directories(dir_, ignored);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = OwnMountNamespace() && ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScratchDisk::~ScratchDisk() {
  // A detaching unmount works even while files on the disk are open.
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool ScratchDisk::MakeReadOnly() {
  return mounted_ && ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace veluna
