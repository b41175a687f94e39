// A writer killed between the steps of its save (SIGKILL at its n-th write, delivered by strace)
// leaves a base that the readers take with every earlier message whole, and the next writer
// either adds to it correctly or refuses it and writes nothing.
#include <gtest/gtest.h>

#include "message/area_base.h"
#include "message/jam_base.h"
#include "message/jamnntpd_peer.h"
#include "message/message_rig.h"
#include "message/writer_processes.h"

namespace veluna {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

struct KillRig : BaseRig {
  std::unique_ptr<MessageBase> Open(uint16_t area) {
    AreaBaseRequest request;
    request.system_path = t->sample->ra;
    request.hudson_path = hudson_dir.string() + "/";
    request.area_number = area;
    request.by_area_num = true;
    request.program_id = kProgramId;
    return OpenAreaBase(d, request);
  }
  // The base's files: only writes to them are counted.
  std::vector<fs::path> BaseFiles(uint16_t area) const {
    if (area == 2) {
      return {WithExt(jam_base, ".JHR"), WithExt(jam_base, ".JDT"), WithExt(jam_base, ".JDX")};
    }
    std::vector<fs::path> files;
    for (const char* name : {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
      files.push_back(hudson_dir / name);
    return files;
  }
  // The writer process, killed as it starts its n-th write into the base.
  void KillWriterAtWrite(uint16_t area, int n) {
    ChildProcesses children;
    std::vector<std::string> args = {kStrace, "-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                                     "inject=write:signal=KILL:when=" + std::to_string(n)};
    for (const fs::path& file : BaseFiles(area)) {
      args.push_back("-P");
      args.push_back(file.string());
    }
    for (const std::string& a : WriterArgs(VELUNA_BIN_DIR, t->sample->ra, hudson_dir.string() + "/",
                                           std::to_string(area), 9, 1))
      args.push_back(a);
    int status = children.Wait(children.Start(args));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  }
};

Letter Numbered(int n) {
  Letter letter;
  letter.subject = "Earlier " + std::to_string(n);
  letter.lines = {"Text of earlier message " + std::to_string(n) + ".", std::string(300, 'e')};
  return letter;
}

// Saving a Hudson message writes text blocks, header, recipient, index entry, then MSGINFO.BBS.
TEST(KilledWriterTest, Hudson) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is not installed";
  struct Case { int killed_at; bool next_extends; size_t listed; };
  const Case cases[] = {
      {1, true, 2},   // before the text
      {2, true, 2},   // text blocks only: nobody points at them
      {3, false, 2},  // a header without index entry
      {4, false, 2},  // header and recipient without index entry
      {5, false, 3},  // all but MSGINFO.BBS: the index shows it, the counters do not
  };
  for (const Case& c : cases) {
    KillRig rig;
    for (int n = 1; n <= 2; ++n) ASSERT_EQ(WriteLetter(rig.d, *rig.Open(1), Numbered(n)), 0);
    hudson_reader::Base before = hudson_reader::Read(rig.hudson_dir);
    rig.KillWriterAtWrite(1, c.killed_at);

    hudson_reader::Base torn = hudson_reader::Read(rig.hudson_dir);
    EXPECT_TRUE(torn.problems.empty()) << c.killed_at << testing::PrintToString(torn.problems);
    ASSERT_EQ(torn.messages.size(), c.listed) << c.killed_at;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(torn.messages[i].header_bytes, before.messages[i].header_bytes) << c.killed_at;
      EXPECT_EQ(torn.messages[i].text, before.messages[i].text) << c.killed_at;
    }
    EXPECT_EQ(torn.info_bytes, before.info_bytes) << c.killed_at;

    std::unique_ptr<MessageBase> next = rig.Open(1);
    ASSERT_TRUE(next);
    Letter after;
    after.subject = "After the kill";
    uint16_t result = WriteLetter(rig.d, *next, after);
    hudson_reader::Base now = hudson_reader::Read(rig.hudson_dir);
    if (c.next_extends) {
      EXPECT_EQ(result, 0) << c.killed_at;
      EXPECT_TRUE(now.problems.empty()) << c.killed_at << testing::PrintToString(now.problems);
      ASSERT_EQ(now.messages.size(), 3u) << c.killed_at;
      EXPECT_EQ(now.messages[2].msg_num, 3u);
      EXPECT_EQ(now.messages[2].subject, "After the kill");
      EXPECT_EQ(now.high_msg, 3u);
      EXPECT_EQ(now.total_msgs, 3u);
    } else {
      EXPECT_EQ(result, kBaseRefused) << c.killed_at;
      EXPECT_EQ(now.info_bytes, torn.info_bytes) << c.killed_at;
      EXPECT_EQ(now.header_records, torn.header_records) << c.killed_at;
      EXPECT_EQ(now.text_blocks, torn.text_blocks) << c.killed_at;
    }
  }
}

// Saving a JAM message writes the text, the header with its subfields, the index record, then
// the header block's counters. Readers find messages through the index, so the next writer can
// always go on: numbers come from the index, offsets from the file ends.
TEST(KilledWriterTest, Jam) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is not installed";
  std::string no_peer = JamNntpd::Unavailable();
  struct Case { int killed_at; size_t listed; };
  const Case cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 3}};
  for (const Case& c : cases) {
    KillRig rig;
    for (int n = 1; n <= 2; ++n) ASSERT_EQ(WriteLetter(rig.d, *rig.Open(2), Numbered(n)), 0);
    jam_reader::Base before = jam_reader::Read(rig.jam_base);
    rig.KillWriterAtWrite(2, c.killed_at);

    jam_reader::Base torn = jam_reader::Read(rig.jam_base);
    EXPECT_TRUE(torn.problems.empty()) << c.killed_at << testing::PrintToString(torn.problems);
    ASSERT_EQ(torn.messages.size(), c.listed) << c.killed_at;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(torn.messages[i].subfields, before.messages[i].subfields) << c.killed_at;
      EXPECT_EQ(torn.messages[i].text, before.messages[i].text) << c.killed_at;
    }
    if (no_peer.empty()) {
      JamNntpd peer(rig.jam_base, rig.t->dir / "jamnntpd");
      std::optional<std::vector<NntpArticle>> articles = peer.Articles();
      ASSERT_TRUE(articles) << c.killed_at;
      ASSERT_EQ(articles->size(), c.listed) << c.killed_at;
      for (size_t i = 0; i < 2; ++i) EXPECT_EQ((*articles)[i].headers["Subject"], "Earlier " + std::to_string(i + 1));
    }

    Letter after;
    after.subject = "After the kill";
    ASSERT_EQ(WriteLetter(rig.d, *rig.Open(2), after), 0) << c.killed_at;
    jam_reader::Base now = jam_reader::Read(rig.jam_base);
    EXPECT_TRUE(now.problems.empty()) << c.killed_at << testing::PrintToString(now.problems);
    ASSERT_EQ(now.messages.size(), c.listed + 1) << c.killed_at;
    EXPECT_EQ(now.messages.back().number, c.listed + 1);
    EXPECT_EQ(now.messages.back().Field(jam_field::kSubject), "After the kill");
    EXPECT_EQ(now.messages.back().header_offset + 76 + now.messages.back().subfield_len,
              fs::file_size(WithExt(rig.jam_base, ".JHR")));
  }
  if (!no_peer.empty()) GTEST_SKIP() << "checked with the test's own reader only: " << no_peer;
}

}  // namespace
}  // namespace veluna
