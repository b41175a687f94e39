// Fuzz inputs name paths (logs, semaphore and text directories, files to show). Before the first
// input the process gives up writing anywhere but below the directories a run needs: the current
// directory, the temporary directory (the rig's BBS lives there) and the corpus and artifact
// directories on the command line. So no input makes the door write or delete a file elsewhere.
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t kWriteAccess =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr int kReferAbi = 2;  // from this version on, moves between directories are handled too

// The directory a libFuzzer option writes into: -artifact_prefix=DIR/ or a file's directory.
std::string OptionDirectory(std::string_view arg) {
  for (std::string_view option : {"-artifact_prefix=", "-exact_artifact_path="}) {
    if (arg.substr(0, option.size()) != option) continue;
    std::string_view path = arg.substr(option.size());
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? "." : std::string(path.substr(0, slash + 1));
  }
  return {};
}

std::vector<std::string> WritableDirectories(int argc, char** argv) {
  std::error_code ignored;
  std::vector<std::string> dirs = {".", std::filesystem::temp_directory_path(ignored).string()};
  for (int i = 1; i < argc; ++i) {
    std::string dir = OptionDirectory(argv[i]);
    if (dir.empty() && argv[i][0] != '-' && std::filesystem::is_directory(argv[i], ignored)) dir = argv[i];
    if (!dir.empty()) dirs.push_back(dir);
  }
  return dirs;
}

bool AllowBelow(int ruleset, const std::string& dir, uint64_t access) {
  int fd = ::open(dir.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  landlock_path_beneath_attr rule{access, fd};
  bool added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
  ::close(fd);
  return added;
}

// Empty when the process is confined; otherwise why not.
std::string ConfineWrites(const std::vector<std::string>& dirs) {
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return std::string("Landlock is not available: ") + std::strerror(errno);
  uint64_t access = kWriteAccess | (abi >= kReferAbi ? LANDLOCK_ACCESS_FS_REFER : 0);
  landlock_ruleset_attr attr{access};
  int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return std::string("no Landlock ruleset: ") + std::strerror(errno);
  std::string error;
  for (const std::string& dir : dirs) {
    if (!AllowBelow(ruleset, dir, access)) error = "cannot allow writes below " + dir;
  }
  if (error.empty() && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) error = "no-new-privileges refused";
  if (error.empty() && ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) error = "Landlock refused";
  ::close(ruleset);
  return error;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (std::string error = ConfineWrites(WritableDirectories(*argc, *argv)); !error.empty()) {
    std::fprintf(stderr, "fuzz: writes are not confined (%s)\n", error.c_str());
  }
  return 0;
}
