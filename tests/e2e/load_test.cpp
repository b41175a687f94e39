// Sixteen nodes of one BBS at once, each with a caller who pages, is not answered and leaves a
// letter to the sysop, half of them into the Hudson area and half into the JAM area, all sharing
// the system log and USERON.BBS. Every letter is there once, the log holds whole lines only,
// USERON.BBS holds each node's record, and no door uses more than 1% of a processor while it
// waits for its caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "e2e/letter_dialogue.h"
#include "message/hudson_reader.h"
#include "message/jam_reader.h"

namespace veluna::e2e {
namespace {

constexpr int kNodes = 16;
constexpr int kHudsonNodes = 8;  // nodes 1-8 write into the Hudson area, 9-16 into the JAM area
constexpr auto kCpuWindow = std::chrono::seconds(3);
#ifdef __SANITIZE_ADDRESS__
// The sanitizers' own work on every wake-up is no part of the door's: only the figures are shown.
constexpr double kMostCpuWhileWaiting = 1.0;
#else
constexpr double kMostCpuWhileWaiting = 0.01;
#endif

// Nanoseconds the process has run on a processor so far.
uint64_t CpuNs(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  uint64_t ns = 0;
  if (schedstat >> ns) return ns;
  // Without scheduler statistics: user and system time in clock ticks, fields 14 and 15.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  uint64_t user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return (user + system) * (1'000'000'000ull / static_cast<uint64_t>(::sysconf(_SC_CLK_TCK)));
}

// One BBS: the sample's system directory with sixteen node directories and one system log. The
// JAM area's nodes start the door from a second door directory whose configuration names it.
struct SixteenNodes {
  SampleBbs bbs{RemoteCaller()};
  fs::path jam_door_dir = bbs.layout.root / "DOOR2";

  SixteenNodes() {
    for (int n = 2; n <= kNodes; ++n) {
      SampleBbsOptions options = RemoteCaller();
      options.node = static_cast<uint8_t>(n);
      options.door_program = BinPath("veluna");
      std::string error;
      if (!WriteSampleBbs(bbs.layout.root, options, error)) throw std::runtime_error(error);
    }
    bbs.ShortPages();
    ConfigRecord c = bbs.Config();
    c.SetLogFileName((bbs.layout.system_dir / "RA.LOG").string());
    bbs.SetConfig(c);
    fs::copy(bbs.layout.door_dir, jam_door_dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    bbs.SetDoorKey("LEAVEMSGAREA", std::to_string(sample_bbs::kJamArea), jam_door_dir);
  }
  fs::path NodeDir(int n) const { return bbs.layout.root / ("NODE" + std::to_string(n)); }
  std::unique_ptr<DoorProcess> Start(int n) const {
    DoorStart start;
    start.node_dir = NodeDir(n);
    if (n > kHudsonNodes) start.program = jam_door_dir / "veluna";
    return std::make_unique<DoorProcess>(bbs, "stdio", std::map<std::string, std::string>{},
                                         std::vector<std::string>{}, start);
  }
};

std::string Subject(int n) { return "Letter from node " + std::to_string(n); }

// The share of one processor each door used over the window, while all of them wait.
std::vector<double> CpuWhileWaiting(const std::vector<std::unique_ptr<DoorProcess>>& doors) {
  std::vector<uint64_t> before;
  for (const auto& door : doors) before.push_back(CpuNs(door->Pid()));
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kCpuWindow);  // the doors' own wait, measured
  const double window_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> shares;
  for (size_t i = 0; i < doors.size(); ++i) shares.push_back((CpuNs(doors[i]->Pid()) - before[i]) / window_ns);
  return shares;
}

void ExpectLittleCpu(const std::vector<double>& shares, const char* where) {
  double most = 0, all = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    EXPECT_LE(shares[i], kMostCpuWhileWaiting) << "node " << i + 1 << " " << where;
    most = std::max(most, shares[i]);
    all += shares[i];
  }
  std::printf("CPU of a door waiting %s: at most %.4f%%, on average %.4f%% of a processor\n", where,
              most * 100, all / shares.size() * 100);
}

TEST(Load, SixteenNodesLeaveLettersAtOnce) {
  SixteenNodes bbs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  std::vector<Caller> callers;
  for (int n = 1; n <= kNodes; ++n) doors.push_back(bbs.Start(n));
  for (auto& door : doors) callers.push_back(Caller{*door});

  const size_t kReasonStep = 0, kEditorStep = 5;
  std::vector<std::vector<DialogueStep>> steps;
  for (int n = 1; n <= kNodes; ++n) {
    steps.push_back(LetterSteps("Node " + std::to_string(n), Subject(n), "Written on node " + std::to_string(n) + "."));
  }
  for (size_t s = 0; s < steps[0].size(); ++s) {
    if (s == kReasonStep || s == kEditorStep) {
      for (int n = 0; n < kNodes; ++n) {
        ASSERT_TRUE(callers[n].Sees(steps[n][s])) << "node " << n + 1 << ": " << doors[n]->Received();
      }
      ExpectLittleCpu(CpuWhileWaiting(doors), s == kReasonStep ? "for the reason" : "in the editor");
    }
    for (int n = 0; n < kNodes; ++n) {
      ASSERT_TRUE(callers[n].Take(steps[n][s])) << "node " << n + 1 << " step " << s << ": " << doors[n]->Received();
    }
  }
  for (int n = 0; n < kNodes; ++n) EXPECT_EQ(doors[n]->Wait(), 0) << "node " << n + 1 << ": " << doors[n]->Errors();

  // Every letter once, in its area's base.
  std::map<std::string, int> letters;
  hudson_reader::Base hudson = hudson_reader::Read(bbs.bbs.layout.msgbase_dir);
  EXPECT_TRUE(hudson.problems.empty()) << testing::PrintToString(hudson.problems);
  for (const auto& m : hudson.messages) ++letters["hudson " + m.subject];
  jam_reader::Base jam = jam_reader::Read(bbs.bbs.layout.jam_base);
  EXPECT_TRUE(jam.problems.empty()) << testing::PrintToString(jam.problems);
  for (const auto& m : jam.messages) ++letters["jam " + m.Field(6)];
  EXPECT_EQ(letters.size(), size_t{kNodes});
  for (int n = 1; n <= kNodes; ++n) EXPECT_EQ(letters[(n <= kHudsonNodes ? "hudson " : "jam ") + Subject(n)], 1) << n;

  // The shared log: whole lines only, each node's two lines once.
  const std::string log = ReadFile(bbs.bbs.layout.system_dir / "RA.LOG");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  const std::regex line_format(R"(> \d\d-[A-Z][a-z]{2} \d\d:\d\d:\d\d RA\d\d .+)");
  std::map<std::string, int> lines;
  for (size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = log.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(line, line_format)) << line;
    if (line.size() > 18) ++lines[line.substr(18)];  // from the node on
  }
  for (int n = 1; n <= kNodes; ++n) {
    char node[8];
    std::snprintf(node, sizeof node, "RA%02d ", n);
    EXPECT_EQ(lines[node + std::string("Reason for chat : Node ") + std::to_string(n)], 1) << node;
    EXPECT_EQ(lines[node + std::string("Sysop paged (no response)")], 1) << node;
  }

  // USERON.BBS: each node's record in its slot; each node's EXITINFO.BBS whole, the letter counted.
  const std::string useron = ReadFile(bbs.bbs.layout.system_dir / "USERON.BBS");
  ASSERT_GE(useron.size(), size_t{kNodes} * UserOnRecord::kSize);
  for (int n = 1; n <= kNodes; ++n) {
    UserOnRecord r;
    std::copy_n(useron.begin() + (n - 1) * UserOnRecord::kSize, UserOnRecord::kSize, r.bytes.begin());
    EXPECT_EQ(r.Node(), n);
    EXPECT_EQ(r.Name(), sample_bbs::kCallerName) << n;
    EXPECT_EQ(r.Activity(), "BrAxO!PAGE") << n;
    const std::string exit_info = ReadFile(bbs.NodeDir(n) / "EXITINFO.BBS");
    EXPECT_EQ(exit_info.size(), ExitInfoRecord::kSize) << n;
  }
}

}  // namespace
}  // namespace veluna::e2e
