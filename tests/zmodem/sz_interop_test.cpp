// lrzsz's sz sends to ZmodemReceive over a socketpair: single files, batches, every escaping and
// CRC mode it has, a name already there, a file the sender skips, and a cancel and a carrier loss
// in the middle of a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "recording_progress.h"
#include "rig/temp_dir.h"
#include "sz_peer.h"
#include "zmodem/zmodem_receive.h"

namespace veluna::zmodem_test {
namespace {

constexpr size_t kMiB = 1024 * 1024;
// A large file, 64 MiB; a sanitizer build, many times slower for every byte, sends an eighth.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLargeFile = 8 * kMiB;
#else
constexpr size_t kLargeFile = 64 * kMiB;
#endif

struct SentFile {
  std::string name;  // as sz is given it
  size_t size;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int64_t ModificationTime(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// A sending directory for sz, a fresh target directory for the receiver, and the sent files.
class SzTransfer {
 public:
  SzTransfer() {
    fs::create_directory(outbox());
    fs::create_directory(target());
  }

  fs::path outbox() const { return root_.Path() / "outbox"; }
  fs::path target() const { return root_.Path() / "target"; }
  fs::path log() const { return root_.Path() / "sz.log"; }

  // Each file gets its own contents and a modification time of its own.
  void Make(const SentFile& file, uint32_t seed) {
    fs::path path = outbox() / file.name;
    std::ofstream(path, std::ios::binary) << RandomBytes(file.size, seed);
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(1234567890 + seed * 7777), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  // The received file is the sent one, byte for byte, with the sender's time.
  void ExpectReceived(const std::string& sent, const std::string& received) const {
    fs::path in = target() / received;
    ASSERT_TRUE(fs::exists(in)) << received << "\n" << ReadAll(log());
    EXPECT_TRUE(ReadAll(in) == ReadAll(outbox() / sent)) << received;
    EXPECT_EQ(ModificationTime(in), ModificationTime(outbox() / sent)) << received;
  }

  std::vector<std::string> TargetNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir root_{"zmodem"};
};

std::string Upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

struct InteropCase {
  const char* title;
  std::vector<std::string> options;
  std::vector<SentFile> files;
  std::vector<std::string> missing;  // names given to sz that are no file: sz skips them
  std::vector<std::string> already_there;  // in the target before the transfer, other contents
  int sz_exit;  // 1: sz itself could not send every file it was given
};

void PrintTo(const InteropCase& c, std::ostream* os) { *os << c.title; }

class SzSends : public ::testing::TestWithParam<InteropCase> {};

TEST_P(SzSends, FilesArriveWholeWithTheSendersTime) {
  const InteropCase& c = GetParam();
  SzTransfer transfer;
  std::vector<std::string> args = c.options;
  uint32_t seed = 1;
  for (const SentFile& file : c.files) {
    transfer.Make(file, seed++);
    args.push_back(file.name);
    if (file.name == c.files.front().name) {
      for (const std::string& missing : c.missing) args.push_back(missing);
    }
  }
  for (const std::string& name : c.already_there) {
    std::ofstream(transfer.target() / Upper(name)) << "kept as it was";
  }
  SzPeer sz("sz", args, transfer.outbox(), transfer.log());
  auto d = DoorOnDescriptor(sz.LineDescriptor(), MakeNullDisplay());

  EXPECT_TRUE(ZmodemReceive(*d, transfer.target().string())) << ReadAll(transfer.log());
  EXPECT_EQ(sz.Wait(), c.sz_exit) << ReadAll(transfer.log());

  std::vector<std::string> expected;
  for (const SentFile& file : c.files) {
    expected.push_back(Upper(file.name));
    bool kept = std::find(c.already_there.begin(), c.already_there.end(), file.name) != c.already_there.end();
    if (kept) {
      EXPECT_EQ(ReadAll(transfer.target() / Upper(file.name)), "kept as it was");
    } else {
      transfer.ExpectReceived(file.name, Upper(file.name));
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(transfer.TargetNames(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lrzsz, SzSends,
    ::testing::Values(
        InteropCase{"OneFile", {}, {{"report.txt", 100000}}, {}, {}, 0},
        InteropCase{"BatchOfThreeOneEmpty", {}, {{"ONE.DAT", 5000}, {"EMPTY.DAT", 0}, {"THREE.DAT", 300000}}, {}, {}, 0},
        InteropCase{"LargeRandomFile", {}, {{"BIG.BIN", kLargeFile}}, {}, {}, 0},
        InteropCase{"AllControlCharactersEscaped", {"-e"}, {{"ESCAPED.BIN", 1 * kMiB}}, {}, {}, 0},
        InteropCase{"SixteenBitCrcs", {"-o"}, {{"CRC16.BIN", 1 * kMiB}}, {}, {}, 0},
        InteropCase{"EightKilobyteBlocks", {"-8"}, {{"BLOCKS.BIN", 4 * kMiB}}, {}, {}, 0},
        InteropCase{"ResumeAgainstANameAlreadyThereIsSkipped", {"-r"}, {{"SAME.BIN", 50000}}, {}, {"SAME.BIN"}, 0},
        InteropCase{"SecondFileSkippedBySender", {}, {{"FIRST.BIN", 20000}, {"THIRD.BIN", 30000}}, {"NOTHERE.BIN"}, {}, 1}),
    [](const auto& info) { return std::string(info.param.title); });

struct BreakCase {
  const char* title;
  int signal;  // sent to sz once the big file is under way
  bool line_stays_up;  // after sz has ended
  const char* status;  // what the sysop reads last
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.title; }

class SzBreaksOff : public ::testing::TestWithParam<BreakCase> {};

// The first file stays whole; the one under way when the transfer broke off is gone.
TEST_P(SzBreaksOff, InTheMiddleOfAFile) {
  const BreakCase& c = GetParam();
  SzTransfer transfer;
  transfer.Make({"FIRST.BIN", 20000}, 1);
  transfer.Make({"BIG.BIN", kLargeFile}, 2);
  SzPeer sz("sz", {"FIRST.BIN", "BIG.BIN"}, transfer.outbox(), transfer.log(), -1, c.line_stays_up);
  auto d = DoorOnDescriptor(sz.LineDescriptor(), MakeNullDisplay());
  RecordingProgress progress;
  bool signalled = false;
  progress.on_position = [&](uint32_t position) {
    if (!signalled && progress.names.back() == "BIG.BIN" && position > 0) {
      sz.Signal(c.signal);
      signalled = true;
    }
  };

  EXPECT_FALSE(ReceiveFiles(*d, progress, transfer.target().string())) << ReadAll(transfer.log());
  EXPECT_TRUE(signalled);
  EXPECT_TRUE(progress.Saw(c.status)) << testing::PrintToString(progress.statuses);
  sz.Wait();
  transfer.ExpectReceived("FIRST.BIN", "FIRST.BIN");
  EXPECT_EQ(transfer.TargetNames(), std::vector<std::string>{"FIRST.BIN"});
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, SzBreaksOff,
                         ::testing::Values(BreakCase{"SenderCancels", SIGTERM, true, "Got CANCEL"},
                                           BreakCase{"CarrierLost", SIGKILL, false, "Lost carrier"}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace veluna::zmodem_test
