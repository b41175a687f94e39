// A caller leaving a message to the sysop on the sample BBS: the area's rules, the questions,
// the door's editor and the external one, the attach question, and what lands in the base.
#include <gtest/gtest.h>

#include "door/configuration.h"
#include "message/hudson_base.h"
#include "message/leave_message.h"
#include "message/message_rig.h"
#include "mkbbs/sample_bbs.h"
#include "session/start_up.h"
#include "support/helpers.h"

namespace veluna {
namespace {

using namespace sample_bbs;

constexpr uint64_t kLater = 5000;  // after the attach question's purge of typed-ahead keys

struct LetterRig {
  std::unique_ptr<TestDoor> t;
  Door* door = nullptr;
  explicit LetterRig(uint16_t speed = 38400) {
    SampleBbsOptions o;
    o.caller_speed = speed;
    t = MakeSampleTestDoor(o);
    door = &t->door;
    RunUntilHalt(*t, [](Door& d) {
      InitDoorEnvironment(d);
      StartSession(d, true);
      ReadConfiguration(d, "DEFINITIONS");
    });
  }
  Door& d() { return *door; }
  // The caller's keys, from the line (remote) or the local keyboard, at a clock time.
  void Type(const std::string& keys, uint64_t at_ms = 0) {
    if (d().session.remote) {
      t->line->Script(keys, at_ms);
    } else {
      t->keys->PushText(keys.c_str(), at_ms);
    }
  }
  LeaveMessageRequest MenuRequest(uint16_t area) {
    LeaveMessageRequest r;
    r.area = area;
    r.from = kCallerName;
    r.to = kSysopName;
    r.is_private = true;
    r.program_id = kProgramId;
    r.allow_external_editor = true;
    return r;
  }
  bool Leave(const LeaveMessageRequest& r) {
    bool saved = false;
    std::optional<int> halted = RunUntilHalt(*t, [&](Door& d) { saved = LeaveMessage(d, r); });
    EXPECT_FALSE(halted) << "the door ended with " << *halted;
    return saved;
  }
  std::string Sent() const { return t->line->Sent(); }
  hudson_reader::Base Hudson() const { return hudson_reader::Read(t->sample->msgbase_dir); }
  jam_reader::Base Jam() const { return jam_reader::Read(t->sample->jam_base); }
  void WriteAreas(const std::vector<MessageAreaRecord>& areas) const {
    std::string bytes;
    for (const MessageAreaRecord& a : areas) bytes.append(reinterpret_cast<const char*>(a.Data()), a.kSize);
    WriteFile(t->sample->system_dir / "MESSAGES.RA", bytes);
  }
  // The sample's JAM area record, to be changed by a test.
  MessageAreaRecord JamArea(uint16_t number) const {
    std::string all = Slurp(t->sample->system_dir / "MESSAGES.RA");
    MessageAreaRecord a;
    std::copy_n(all.begin() + 224, 224, a.bytes.begin());
    a.SetAreaNum(number);
    return a;
  }
};

// The text after the two kludge lines every Hudson message starts with.
std::string AfterKludges(const std::string& text, const std::string& address) {
  std::string head = "\x01PID: " + std::string(kProgramId) + "\r\x01MSGID: " + address + " ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  size_t end = text.find('\r', head.size());
  EXPECT_EQ(end, head.size() + 8);  // the serial's eight digits
  return end == std::string::npos ? "" : text.substr(end + 1);
}

TEST(LeaveMessageTest, LetterIntoTheHudsonArea) {
  LetterRig rig;
  rig.Type("Tide tables\rThe chart for March is missing.\rCould you look?\r/s\r");
  rig.Type("n", kLater);
  rig.Type("\r", kLater + 1000);
  EXPECT_TRUE(rig.Leave(rig.MenuRequest(kHudsonArea)));
  hudson_reader::Base b = rig.Hudson();
  ASSERT_EQ(b.messages.size(), 1u);
  const hudson_reader::Message& m = b.messages[0];
  EXPECT_EQ(m.who_from, kCallerName);
  EXPECT_EQ(m.who_to, kSysopName);
  EXPECT_EQ(m.subject, "Tide tables");
  EXPECT_EQ(AfterKludges(m.text, "2:2440/17"), "The chart for March is missing.\rCould you look?\r");
  EXPECT_EQ(m.msg_attr, 0x08u | 0x40u);
  EXPECT_EQ(m.board, kHudsonArea);
  EXPECT_EQ(rig.d().session.user.MessagesPosted(), 24);  // 23 before
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("\"Letters to the Sysop\". [private]"), std::string::npos);
  EXPECT_NE(sent.find("Your message is stored."), std::string::npos);
  EXPECT_NE(sent.find("Would you like to attach a file? [y/N]"), std::string::npos);
}

TEST(LeaveMessageTest, LetterIntoTheJamAreaUnderTheGivenName) {
  LetterRig rig;
  LeaveMessageRequest r = rig.MenuRequest(kJamArea);
  r.from = "Kestrel";  // the JAM area allows aliases
  rig.Type("Lantern\rIt flickers.\r/S\r");
  rig.Type("\r", kLater);  // Enter: no attach
  rig.Type("\r", kLater + 1000);
  EXPECT_TRUE(rig.Leave(r));
  jam_reader::Base b = rig.Jam();
  ASSERT_EQ(b.messages.size(), 1u);
  EXPECT_EQ(b.messages[0].Field(2), "Kestrel");
  EXPECT_EQ(b.messages[0].Field(3), kSysopName);
  EXPECT_EQ(b.messages[0].Field(6), "Lantern");
  EXPECT_EQ(b.messages[0].text, "It flickers.\r");
  EXPECT_EQ(b.messages[0].Field(4).substr(0, 12), "1:154/220.3 ");  // the area's AKA
}

// The area decides under which name the caller writes.
TEST(LeaveMessageTest, SenderByTheAreaRules) {
  struct Case { uint8_t attribute; bool handle; const char* from; };
  const Case cases[] = {
      {0x80, true, kCallerName},            // neither aliases nor forced handles
      {0x80 | 0x08, true, "Lamplighter"},   // aliases: as given
      {0x80 | 0x20, true, kCallerHandle},   // force handle
      {0x80 | 0x20, false, kCallerName},    // force handle, but the caller has none
  };
  for (const Case& c : cases) {
    LetterRig rig;
    MessageAreaRecord jam = rig.JamArea(kJamArea);
    jam.SetAttribute(c.attribute);
    rig.WriteAreas({jam});
    if (!c.handle) rig.d().session.user.SetHandle("");
    LeaveMessageRequest r = rig.MenuRequest(kJamArea);
    r.from = "Lamplighter";
    rig.Type("Hello\rText\r/s\r");
    rig.Type("\r", kLater);
    ASSERT_TRUE(rig.Leave(r)) << int{c.attribute};
    EXPECT_EQ(rig.Jam().messages.at(0).Field(2), c.from) << int{c.attribute};
  }
}

TEST(LeaveMessageTest, PrivateOnlyArea) {
  LetterRig rig;
  MessageAreaRecord jam = rig.JamArea(kJamArea);
  jam.SetMsgKinds(1);
  rig.WriteAreas({jam});
  LeaveMessageRequest r = rig.MenuRequest(kJamArea);
  r.is_private = false;
  rig.Type("Hello\rText\r/s\r");
  rig.Type("\r", kLater);
  rig.Type("\r", kLater + 1000);
  ASSERT_TRUE(rig.Leave(r));
  EXPECT_NE(rig.Sent().find("\"Harbour Chatter\". [private]"), std::string::npos);
  EXPECT_EQ(rig.Jam().messages.at(0).attribute & 0x04, 0x04u);
}

// Writers pass by the write security and flags, the area's sysops by theirs; nobody writes in a
// read-only area.
TEST(LeaveMessageTest, WritePermission) {
  struct Case {
    const char* what;
    uint8_t kinds;
    uint16_t write_security;
    uint32_t write_flags, write_not_flags;
    uint16_t sysop_security;
    uint32_t sysop_flags;
    bool allowed;
  };
  // The sample caller: security 50, flags A1 and A3 (0x05).
  const Case cases[] = {
      {"writer", 0, 50, 0x01, 0, 100, 0, true},
      {"security too low", 0, 51, 0, 0, 100, 0, false},
      {"write flag missing", 0, 10, 0x02, 0, 100, 0, false},
      {"forbidden flag held", 0, 10, 0, 0x04, 100, 0, false},
      {"area sysop", 0, 200, 0, 0, 50, 0x04, true},
      {"area sysop without the flag", 0, 200, 0, 0, 50, 0x02, false},
      {"read-only", 3, 10, 0, 0, 10, 0, false},
  };
  for (const Case& c : cases) {
    LetterRig rig;
    MessageAreaRecord jam = rig.JamArea(kJamArea);
    jam.SetMsgKinds(c.kinds);
    jam.SetWriteSecurity(c.write_security);
    jam.SetWriteFlags(c.write_flags);
    jam.SetWriteNotFlags(c.write_not_flags);
    jam.SetSysopSecurity(c.sysop_security);
    jam.SetSysopFlags(c.sysop_flags);
    rig.WriteAreas({jam});
    rig.Type("Hello\rText\r/s\r");
    rig.Type("\r", kLater);
    rig.Type("\r", kLater + 1000);
    EXPECT_EQ(rig.Leave(rig.MenuRequest(kJamArea)), c.allowed) << c.what;
    EXPECT_EQ(rig.Sent().find("Sorry, you may not write messages in this area.") == std::string::npos, c.allowed)
        << c.what;
    EXPECT_EQ(rig.Jam().messages.size(), c.allowed ? 1u : 0u) << c.what;
  }
}

// On an old BBS version area 2 is the second record whatever its number; on a newer one the
// record numbered 2. Either way the base written is the one of the record found.
TEST(LeaveMessageTest, AreaByPlaceOrByNumber) {
  struct Case { uint16_t version; const char* base_name; };
  for (Case c : {Case{0x0202, "SECOND"}, Case{0x0203, "NUMBERED"}}) {
    LetterRig rig;
    rig.d().session.new_config_version = c.version > 0x0202;
    MessageAreaRecord numbered = rig.JamArea(2), second = rig.JamArea(7);
    numbered.SetJamBase((rig.t->sample->jam_base.parent_path() / "NUMBERED").string());
    second.SetJamBase((rig.t->sample->jam_base.parent_path() / "SECOND").string());
    rig.WriteAreas({numbered, second});
    rig.Type("Hello\rText\r/s\r");
    rig.Type("\r", kLater);
    rig.Type("\r", kLater + 1000);
    ASSERT_TRUE(rig.Leave(rig.MenuRequest(2))) << c.version;
    EXPECT_EQ(jam_reader::Read(rig.t->sample->jam_base.parent_path() / c.base_name).messages.size(), 1u) << c.version;
  }
}

TEST(LeaveMessageTest, RecipientLookedUp) {
  struct Case { uint8_t typ; std::string typed; std::string to; std::vector<const char*> refusals; };
  const Case cases[] = {
      {0, "sysop\r", kSysopName, {}},
      {0, "Hollis Breck\rtobias fenwright\r", "Tobias Fenwright", {"Nobody of that name is a user here."}},
      {0, "KESTREL\r", "Kestrel", {}},  // by handle
      {0, "Nobody Atall\rSYSOP\r", kSysopName, {"Nobody of that name is a user here."}},
      {2, "Sysop\rAnyone Out There\r", "Anyone Out There", {"cannot go out into this echo area"}},
      {1, "Sysop\r", "Sysop", {}},
  };
  for (const Case& c : cases) {
    LetterRig rig;
    MessageAreaRecord jam = rig.JamArea(kJamArea);
    jam.SetTyp(c.typ);
    rig.WriteAreas({jam});
    LeaveMessageRequest r = rig.MenuRequest(kJamArea);
    r.to.clear();
    rig.Type(c.typed + "Subject\rText\r/s\r");
    rig.Type("\r", kLater);
    rig.Type("\r", kLater + 1000);
    ASSERT_TRUE(rig.Leave(r)) << c.typed;
    EXPECT_EQ(rig.Jam().messages.at(0).Field(3), c.to) << c.typed;
    for (const char* refusal : c.refusals) EXPECT_NE(rig.Sent().find(refusal), std::string::npos) << c.typed;
  }
}

// Escape or nothing typed in a field gives up at once: nothing is written.
TEST(LeaveMessageTest, FieldsLeftEmptyGiveUp) {
  struct Case { const char* what; bool ask_to; std::string typed; };
  const Case cases[] = {
      {"empty subject", false, "\r"},
      {"Escape in the subject", false, "\x1b"},
      {"empty recipient", true, "\r"},
      {"Escape in the recipient", true, "\x1b"},
  };
  for (const Case& c : cases) {
    LetterRig rig;
    LeaveMessageRequest r = rig.MenuRequest(kHudsonArea);
    if (c.ask_to) r.to.clear();
    rig.Type(c.typed);
    EXPECT_FALSE(rig.Leave(r)) << c.what;
    EXPECT_EQ(rig.Hudson().messages.size(), 0u) << c.what;
  }
}

TEST(LeaveMessageTest, EditorCommands) {
  // The command key comes a moment after Escape, as a person types it.
  struct Case { const char* what; std::string typed, after_escape; bool saved; std::string text; };
  const Case cases[] = {
      {"/S ends and is not stored", "one\r/S\r", "", true, "one\r"},
      {"Escape, S saves", "one\rtwo\x1b", "s", true, "one\r"},
      {"Escape, C drops the line", "one\rtwo\x1b", "cthree\r/s\r", true, "one\rthree\r"},
      {"Escape, A aborts", "one\r\x1b", "A", false, ""},
  };
  for (const Case& c : cases) {
    LetterRig rig;
    rig.Type("Subject\r" + c.typed);
    rig.Type(c.after_escape, 1000);
    rig.Type("n", kLater);
    rig.Type("\r", kLater + 1000);
    EXPECT_EQ(rig.Leave(rig.MenuRequest(kJamArea)), c.saved) << c.what;
    jam_reader::Base b = rig.Jam();
    ASSERT_EQ(b.messages.size(), c.saved ? 1u : 0u) << c.what;
    if (c.saved) {
      EXPECT_EQ(b.messages[0].text, c.text) << c.what;
    }
    EXPECT_EQ(rig.Sent().find("Message dropped - nothing was stored.") == std::string::npos, c.saved) << c.what;
    EXPECT_EQ(rig.d().session.user.MessagesPosted(), c.saved ? 24 : 23) << c.what;
  }
}

// Line numbers: after Escape and C the same number is asked again.
TEST(LeaveMessageTest, EditorLineNumbers) {
  LetterRig rig;
  rig.Type("Subject\rone\rtwo\x1b");
  rig.Type("cthree\r/s\r", 1000);
  rig.Type("n", kLater);
  rig.Type("\r", kLater + 1000);
  ASSERT_TRUE(rig.Leave(rig.MenuRequest(kJamArea)));
  std::string sent = rig.Sent();
  for (const char* prompt : {"01: ", "02: ", "03: "}) EXPECT_NE(sent.find(prompt), std::string::npos) << prompt;
  EXPECT_EQ(sent.find("04: "), std::string::npos);
}

// After the 50th line the text ends by itself, and the whole of it fits even in a Hudson base.
TEST(LeaveMessageTest, FiftyFullLinesAreSaved) {
  LetterRig rig;
  std::string typed = "Subject\r", text;
  for (int i = 0; i < 50; ++i) {
    std::string line = std::string(1, static_cast<char>('A' + i % 26)) + std::string(74, 'x');
    typed += line + "\r";
    text += line + "\r";
  }
  rig.Type(typed + "this is no line\r");
  rig.Type("n", kLater);
  rig.Type("\r", kLater + 1000);
  ASSERT_TRUE(rig.Leave(rig.MenuRequest(kHudsonArea)));
  const hudson_reader::Message m = rig.Hudson().messages.at(0);
  EXPECT_EQ(AfterKludges(m.text, "2:2440/17"), text);
  EXPECT_EQ(rig.Sent().find("cut off"), std::string::npos);
}

// Y takes a file; J, N and Enter do not.
TEST(LeaveMessageTest, AttachQuestion) {
  for (const char* answer : {"j", "N", "\r"}) {
    LetterRig rig;
    rig.Type("Subject\rText\r/s\r");
    rig.Type(answer, kLater);
    rig.Type("\r", kLater + 1000);
    ASSERT_TRUE(rig.Leave(rig.MenuRequest(kHudsonArea))) << answer;
    EXPECT_EQ(rig.Hudson().messages.at(0).net_attr, 0u) << answer;
    EXPECT_EQ(rig.Hudson().messages.at(0).subject, "Subject") << answer;
    EXPECT_TRUE(fs::is_empty(rig.t->sample->root / "RA" / "ATTACH")) << answer;
  }
}

// In a local session the sysop names files on the disk; they are copied into the message's own
// attach directory, which the message then names.
TEST(LeaveMessageTest, LocalAttach) {
  LetterRig rig(0);
  ASSERT_FALSE(rig.d().session.remote);
  fs::path file = rig.t->dir / "chart-march.txt";
  std::string content(700, 'c');
  WriteFile(file, content);
  rig.Type("Subject\rText\r/s\r");
  rig.Type("y", kLater);
  rig.Type(file.string() + "\r" + (rig.t->dir / "no-such-file").string() + "\r\r", kLater + 100);
  rig.Type("\r", kLater + 1000);
  ASSERT_TRUE(rig.Leave(rig.MenuRequest(kHudsonArea)));
  const hudson_reader::Message m = rig.Hudson().messages.at(0);
  // The attach directory's own name: the time in eight hexadecimal digits and the node.
  std::string dir = m.subject, attach = (rig.t->sample->root / "RA" / "ATTACH").string() + "/";
  EXPECT_EQ(dir.substr(0, attach.size()), attach);
  EXPECT_EQ(dir.size(), attach.size() + 10);
  EXPECT_EQ(dir.substr(dir.size() - 2), ".1");
  EXPECT_EQ(m.net_attr, 0x04u);
  EXPECT_EQ(Slurp(fs::path(dir) / "chart-march.txt"), content);
}

// The attach directory's disk fills while the sysop's files are copied: a file that does not fit
// is not there at all, the sysop is told why, and the message names the directory only when a
// whole file is in it.
TEST(LeaveMessageTest, LocalAttachOnAFullDisk) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // of the files named, in this order
    std::vector<bool> attached;
  };
  const Case cases[] = {
      {"the second does not fit", {100, 700}, {true, false}},
      {"none fits", {700}, {false}},
  };
  for (const Case& c : cases) {
    LetterRig rig(0);
    const fs::path attach_dir = rig.t->sample->root / "RA" / "ATTACH";
    auto faults = std::make_shared<DiskFaults>();
    faults->space_left = 300;
    faults->on_disk = [prefix = attach_dir.string() + "/"](const std::string& path) { return path.rfind(prefix, 0) == 0; };
    rig.d().host.files->SetDiskFaults(faults);
    std::string names;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      fs::path file = rig.t->dir / ("part" + std::to_string(i) + ".txt");
      WriteFile(file, std::string(c.sizes[i], static_cast<char>('a' + i)));
      names += file.string() + "\r";
    }
    rig.Type("Subject\rText\r/s\r");
    rig.Type("y", kLater);
    rig.Type(names + "\r", kLater + 100);
    rig.Type("\r", kLater + 1000);
    ASSERT_TRUE(rig.Leave(rig.MenuRequest(kHudsonArea))) << c.name;
    const hudson_reader::Message m = rig.Hudson().messages.at(0);
    const bool any = std::find(c.attached.begin(), c.attached.end(), true) != c.attached.end();
    EXPECT_EQ(m.net_attr, any ? 0x04u : 0u) << c.name;
    std::string shown;
    for (const std::string& line : rig.t->error_lines) shown += line + "\n";
    EXPECT_NE(shown.find("! ERROR 101 : WRITING "), std::string::npos) << c.name << ": " << shown;
    if (!any) {
      EXPECT_TRUE(fs::is_empty(attach_dir)) << c.name;
      continue;
    }
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const fs::path copy = fs::path(m.subject) / ("part" + std::to_string(i) + ".txt");
      EXPECT_EQ(fs::exists(copy), c.attached[i]) << c.name << " " << copy;
      if (c.attached[i]) {
        EXPECT_EQ(Slurp(copy), std::string(c.sizes[i], static_cast<char>('a' + i))) << c.name;
      }
    }
  }
}

TEST(LeaveMessageTest, LocalAttachOfNothing) {
  LetterRig rig(0);
  rig.Type("Subject\rText\r/s\r");
  rig.Type("y", kLater);
  rig.Type("\r", kLater + 100);  // no file named
  rig.Type("\r", kLater + 1000);
  ASSERT_TRUE(rig.Leave(rig.MenuRequest(kHudsonArea)));
  EXPECT_EQ(rig.Hudson().messages.at(0).net_attr, 0u);
  EXPECT_TRUE(fs::is_empty(rig.t->sample->root / "RA" / "ATTACH"));  // the directory is gone again
}

// A base that will not take the message: the caller is told, and nothing is counted.
TEST(LeaveMessageTest, FailedSaveIsSaidAndNotCounted) {
  LetterRig rig;
  std::string info(406, '\0');
  info[2] = info[3] = '\xFF';  // no message number left
  WriteFile(rig.t->sample->msgbase_dir / "MSGINFO.BBS", info);
  rig.Type("Subject\rText\r/s\r");
  rig.Type("n", kLater);
  rig.Type("\r", kLater + 1000);
  EXPECT_FALSE(rig.Leave(rig.MenuRequest(kHudsonArea)));
  EXPECT_NE(rig.Sent().find("Error accessing Message base, sorry!"), std::string::npos);
  EXPECT_EQ(rig.Sent().find("Your message is stored."), std::string::npos);
  EXPECT_EQ(rig.d().session.user.MessagesPosted(), 23);
}

// Another node holds the base locked when the caller is done typing the header.
TEST(LeaveMessageTest, LockedBaseIsSaid) {
  LetterRig rig;
  HostFile other;
  ASSERT_EQ(rig.d().host.files->Open((rig.t->sample->msgbase_dir / "MSGINFO.BBS").string(), OpenMode::kReadWrite, other), 0);
  ASSERT_EQ(other.Lock(406, 2, true), 0);
  rig.Type("Subject\r");
  rig.Type("\r", 20000);
  EXPECT_FALSE(rig.Leave(rig.MenuRequest(kHudsonArea)));
  EXPECT_NE(rig.Sent().find("Error accessing Message base, sorry!"), std::string::npos);
  EXPECT_EQ(rig.Hudson().messages.size(), 0u);
}

struct EditorRig : LetterRig {
  explicit EditorRig(const std::string& command) {
    d().session.user.SetAttribute(static_cast<uint8_t>(d().session.user.Attribute() | 0x40));
    d().session.config.SetExternalEditor(command);
  }
  fs::path Node(const char* name) const { return t->node_dir / name; }
};

// The external editor gets the header in MSGINF and gives the text back in MSGTMP; both are
// gone afterwards. (The test's editor hands MSGINF back as the text.)
TEST(LeaveMessageTest, ExternalEditor) {
  EditorRig rig(std::string(VELUNA_BIN_DIR) + "/fake_editor MSGINF");
  rig.Type("Tide tables\r");
  rig.Type("n", kLater);
  rig.Type("\r", kLater + 1000);
  ASSERT_TRUE(rig.Leave(rig.MenuRequest(kJamArea)));
  EXPECT_EQ(rig.Jam().messages.at(0).text,
            std::string(kCallerName) + "\r" + kSysopName + "\rTide tables\r1\rHarbour Chatter\rYES\r");
  EXPECT_FALSE(fs::exists(rig.Node("MSGINF")));
  EXPECT_FALSE(fs::exists(rig.Node("MSGTMP")));
}

// An editor that leaves no text, or fails, aborts; an earlier caller's MSGTMP is never taken.
TEST(LeaveMessageTest, ExternalEditorWithoutText) {
  struct Case { const char* what; std::string command; };
  const Case cases[] = {
      {"no MSGTMP written", std::string(VELUNA_BIN_DIR) + "/end_with 0"},
      {"editor failed", std::string(VELUNA_BIN_DIR) + "/end_with 3"},
  };
  for (const Case& c : cases) {
    EditorRig rig(c.command);
    WriteFile(rig.Node("MSGTMP"), "An earlier caller's letter\r\n");
    rig.Type("Tide tables\r");
    rig.Type("\r", kLater);
    EXPECT_FALSE(rig.Leave(rig.MenuRequest(kJamArea))) << c.what;
    EXPECT_EQ(rig.Jam().messages.size(), 0u) << c.what;
    EXPECT_NE(rig.Sent().find("Message dropped"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(rig.Node("MSGTMP"))) << c.what;
    EXPECT_FALSE(fs::exists(rig.Node("MSGINF"))) << c.what;
  }
}

// More text than the base takes, or a line longer than a message line: the caller is told that
// the text was cut.
TEST(LeaveMessageTest, ExternalTextCutIsSaid) {
  struct Case { const char* what; std::string text; uint32_t stored; };
  std::string many_lines;
  for (int i = 0; i < 60; ++i) many_lines += std::string(99, 'a' + i % 26) + "\r\n";
  const Case cases[] = {
      {"beyond the base's limit", many_lines, 4000},
      {"one line beyond 255 characters", std::string(300, 'q') + "\r\n", 256},
  };
  for (const Case& c : cases) {
    EditorRig rig(std::string(VELUNA_BIN_DIR) + "/fake_editor LONG.TXT");
    WriteFile(rig.Node("LONG.TXT"), c.text);
    rig.Type("Tide tables\r");
    rig.Type("n", kLater);
    rig.Type("\r", kLater + 1000);
    ASSERT_TRUE(rig.Leave(rig.MenuRequest(kJamArea))) << c.what;
    EXPECT_EQ(rig.Jam().messages.at(0).txt_len, c.stored) << c.what;
    EXPECT_NE(rig.Sent().find("its end is cut off"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace veluna
