// The JAM base as a JAM reader finds it: a new base's four files, numbers and offsets, the
// header's fields and subfields, the text, and the header block's counters.
#include <gtest/gtest.h>

#include "message/jam_base.h"
#include "message/message_rig.h"

namespace veluna {
namespace {

// Base opened by the constructor at a path with no files, so a test that only builds the rig
// already has a complete empty base. The mail kind is set after Open and can be chosen per rig;
// the expected subfields and attributes depend on it.
struct JamRig : BaseRig {
  JamBase base;
  fs::path path = jam_base.parent_path() / "SYSOP";  // no base there yet
  explicit JamRig(uint8_t kind = kLocalMail) {
    base.SetPath(path.string());
    EXPECT_TRUE(base.Open(d));
    base.SetOrigin(kProgramId, kAkaAddress);
    base.SetMailKind(kind);
  }
  jam_reader::Base Read() const { return jam_reader::Read(path); }
  // Whole contents of the four files, taken before and after a call to show that it left no byte
  // changed.
  std::vector<std::string> Files() const {
    std::vector<std::string> all;
    for (const char* ext : {".JHR", ".JDT", ".JDX", ".JLR"}) all.push_back(Slurp(WithExt(path, ext)));
    return all;
  }
  std::string MsgId() { return "1:154/220.3 " + MsgIdSerial(d); }
};

// Sets the high id to 0 in the expected fields. Subfield equality compares both ids, so these
// tables also require a zero high id from the writer.
std::vector<jam_reader::Subfield> Fields(std::initializer_list<std::pair<unsigned, std::string>> list) {
  std::vector<jam_reader::Subfield> fields;
  for (const auto& [id, data] : list) fields.push_back({id, 0, data});
  return fields;
}

TEST(JamBaseTest, NewBaseHasFourFiles) {
  JamRig rig;
  jam_reader::Base b = rig.Read();
  EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
  EXPECT_EQ(fs::file_size(WithExt(rig.path, ".JHR")), 1024u);
  for (const char* ext : {".JDT", ".JDX", ".JLR"}) EXPECT_EQ(fs::file_size(WithExt(rig.path, ext)), 0u) << ext;
  EXPECT_EQ(b.date_created, static_cast<uint32_t>(UnixNow(rig.d)));
  EXPECT_EQ(b.mod_counter, 0u);
  EXPECT_EQ(b.active_msgs, 0u);
  EXPECT_EQ(b.password_crc, 0xFFFFFFFFu);
  EXPECT_EQ(b.base_msg_num, 1u);
  // The named fields end at byte 24, where BaseMsgNum (bytes 20 to 23) stops; the other 1000 bytes
  // of the 1024 must be zero.
  EXPECT_EQ(b.header_block.substr(24), std::string(1000, '\0'));
}

TEST(JamBaseTest, NumbersAndOffsets) {
  JamRig rig;
  Letter first, second;
  second.lines = {"Second."};
  ASSERT_EQ(WriteLetter(rig.d, rig.base, first), 0);
  ASSERT_EQ(WriteLetter(rig.d, rig.base, second), 0);
  jam_reader::Base b = rig.Read();
  EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
  ASSERT_EQ(b.messages.size(), 2u);
  const jam_reader::Message &m1 = b.messages[0], &m2 = b.messages[1];
  EXPECT_EQ(m1.number, 1u);
  EXPECT_EQ(m1.header_offset, 1024u);
  EXPECT_EQ(m1.offset, 0u);
  EXPECT_EQ(m1.text, Body(first));
  EXPECT_EQ(m2.number, 2u);
  // A header is 76 fixed bytes plus its subfields, and the next one follows without padding. The
  // first text starts at 0, so the second starts at the first one's length.
  EXPECT_EQ(m2.header_offset, 1024u + 76 + m1.subfield_len);
  EXPECT_EQ(m2.offset, m1.txt_len);
  EXPECT_EQ(m2.text, Body(second));
  EXPECT_EQ(fs::file_size(WithExt(rig.path, ".JHR")), m2.header_offset + 76 + m2.subfield_len);
  EXPECT_EQ(b.active_msgs, 2u);
  // Starts at 0 in a new base and goes up by one for a saved message, so two letters give 2.
  EXPECT_EQ(b.mod_counter, 2u);
}

TEST(JamBaseTest, HeaderFields) {
  JamRig rig;
  Letter letter;
  letter.to = "  \x8E" "rnold Ostby ";  // a code page 437 capital, blanks around
  ASSERT_EQ(WriteLetter(rig.d, rig.base, letter), 0);
  const jam_reader::Message m = rig.Read().messages.at(0);
  EXPECT_EQ(m.signature, std::string("JAM\0", 4));
  EXPECT_EQ(m.revision, 1u);
  EXPECT_EQ(m.reserved + m.times_read + m.reply_to + m.reply_1st + m.reply_next, 0u);
  EXPECT_EQ(m.date_received + m.attribute2 + m.cost, 0u);
  // Read after the save, so the exact comparison needs the rig's clock to give the same second
  // both times.
  uint32_t now = static_cast<uint32_t>(UnixNow(rig.d));
  EXPECT_EQ(m.date_written, now);
  EXPECT_EQ(m.date_processed, now);
  // The format's "none" for the reply and the password; the name CRCs lower A-Z only.
  EXPECT_EQ(m.reply_crc, 0xFFFFFFFFu);
  EXPECT_EQ(m.password_crc, 0xFFFFFFFFu);
  EXPECT_EQ(m.msgid_crc, jam_reader::NameCrc(rig.MsgId()));
  // The index record carries the recipient's CRC, computed after the blanks around the name are
  // trimmed. Byte 0x8E must go in unchanged: lowering it to 0x84, its code page 437 small letter,
  // would give a CRC that other JAM readers do not look for.
  EXPECT_EQ(m.index_user_crc, jam_reader::NameCrc("\x8E" "rnold Ostby"));
  EXPECT_NE(m.index_user_crc, jam_reader::NameCrc("\x84" "rnold ostby"));
  EXPECT_EQ(m.Field(jam_field::kReceiverName), "\x8E" "rnold Ostby");
  EXPECT_EQ(JamNameCrc("Rowan ASHGROVE"), jam_reader::NameCrc("rowan ashgrove"));
}

TEST(JamBaseTest, SubfieldsInOrder) {
  struct Case { uint8_t kind; std::string attach; std::vector<jam_reader::Subfield> fields; };
  // Ids in the order the writer must store them. The address fields, 1 for the destination and
  // then 0 for the origin, appear for net and echo mail but not for local mail; an attached file
  // (12) goes between the PID (7) and the recipient (3).
  const Case cases[] = {
      {kLocalMail, "", Fields({{4, "MSGID"}, {7, kProgramId}, {3, "Rowan Ashgrove"}, {2, "Ilse Marwick"}, {6, "Tide tables"}})},
      {kLocalMail, " /srv/ra/attach/3200A1F0.1 ",
       Fields({{4, "MSGID"}, {7, kProgramId}, {12, "/srv/ra/attach/3200A1F0.1"}, {3, "Rowan Ashgrove"},
               {2, "Ilse Marwick"}, {6, "Tide tables"}})},
      {kNetMail, "", Fields({{1, "2:2440/17"}, {0, "1:154/220.3"}, {4, "MSGID"}, {7, kProgramId}, {3, "Rowan Ashgrove"},
                             {2, "Ilse Marwick"}, {6, "Tide tables"}})},
      {kEchoMail, "", Fields({{1, "2:2440/17"}, {0, "1:154/220.3"}, {4, "MSGID"}, {7, kProgramId}, {3, "Rowan Ashgrove"},
                              {2, "Ilse Marwick"}, {6, "Tide tables"}})},
  };
  for (const Case& c : cases) {
    JamRig rig(c.kind);
    // Both addresses are set for local mail too, where none may show up, so it is the mail kind
    // that decides. They are set before NewMessage and must survive it.
    rig.base.SetDestAddress(kMainAddress);
    rig.base.SetOrigAddress(kAkaAddress);
    rig.base.NewMessage(rig.d);
    rig.base.SetFrom("Ilse Marwick   ");
    rig.base.SetTo("Rowan Ashgrove");
    rig.base.SetSubject("Tide tables");
    rig.base.SetFileAttach(c.attach);
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    std::vector<jam_reader::Subfield> expected = c.fields;
    // The serial in the id comes from this rig's d, so the expected id is filled in here, once the
    // rig exists, wherever the table says MSGID.
    for (auto& f : expected)
      if (f.data == "MSGID") f.data = rig.MsgId();
    EXPECT_EQ(rig.Read().messages.at(0).subfields, expected) << int{c.kind} << c.attach;
  }
}

TEST(JamBaseTest, AttributesByMailKind) {
  struct Case { uint8_t kind; bool is_private; bool attach; uint32_t attribute; };
  // The mail kind picks the high bit, and the low bits add up independently: 0x01 in all four
  // rows, 0x04 for private, 0x2000 for an attached file. Private local mail is therefore
  // 0x00800005, and public local mail with a file 0x00802001.
  const Case cases[] = {
      {kLocalMail, true, false, 0x00800000 | 0x01 | 0x04},
      {kLocalMail, false, true, 0x00800000 | 0x01 | 0x2000},
      {kEchoMail, false, false, 0x01000000 | 0x01},
      {kNetMail, true, false, 0x02000000 | 0x01 | 0x04},
  };
  for (const Case& c : cases) {
    JamRig rig(c.kind);
    rig.base.NewMessage(rig.d);
    rig.base.SetLocal(false);  // written here all the same: local
    rig.base.SetPrivate(c.is_private);
    if (c.attach) rig.base.SetFileAttach("/srv/x");
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    EXPECT_EQ(rig.Read().messages.at(0).attribute, c.attribute) << int{c.kind};
  }
}

TEST(JamBaseTest, TextLimit) {
  struct Case { size_t before; size_t added; size_t kept; bool cut; };
  // The limit of 4000 bytes counts the whole message, not one AddText call. With 3995 bytes
  // present, 5 of the next 10 are kept and the text counts as cut; 3999 plus 1 fills it exactly
  // and does not.
  const Case cases[] = {
      {0, 4000, 4000, false},
      {0, 4001, 4000, true},
      {3995, 10, 4000, true},
      {3999, 1, 4000, false},
  };
  for (const Case& c : cases) {
    JamRig rig;
    rig.base.NewMessage(rig.d);
    rig.base.AddText(std::string(c.before, 'a'));
    rig.base.AddText(std::string(c.added, 'b'));
    EXPECT_EQ(rig.base.TextWasCut(), c.cut) << c.before << "+" << c.added;
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    const jam_reader::Message m = rig.Read().messages.at(0);
    EXPECT_EQ(m.txt_len, c.kept);
    EXPECT_EQ(m.text, std::string(c.before, 'a') + std::string(c.kept - c.before, 'b'));
  }
}

// Overlong values are shortened, not dropped: the subject to 100 bytes, the names to 35. With 8
// bytes of head apiece they take 108 + 43 + 43 = 194, well below the limit on the subfield block,
// so that limit plays no part here.
TEST(JamBaseTest, FieldLengths) {
  JamRig rig;
  rig.base.NewMessage(rig.d);
  rig.base.SetSubject(std::string(120, 's'));
  rig.base.SetFrom(std::string(40, 'f'));
  rig.base.SetTo(std::string(40, 't'));
  ASSERT_EQ(rig.base.Save(rig.d), 0);
  const jam_reader::Message m = rig.Read().messages.at(0);
  EXPECT_EQ(m.Field(jam_field::kSubject), std::string(100, 's'));
  EXPECT_EQ(m.Field(jam_field::kSenderName), std::string(35, 'f'));
  EXPECT_EQ(m.Field(jam_field::kReceiverName), std::string(35, 't'));
}

TEST(JamBaseTest, KludgesBecomeSubfields) {
  struct Case { std::string kludge; std::vector<jam_reader::Subfield> fields; };
  // PATH has an id of its own and loses its label; INTL, TOPT and FMPT are dropped; a kludge
  // without its own id, such as TZUTC, is kept whole under 2000.
  const Case cases[] = {
      {"PATH: 2440/17 154/220", Fields({{2002, "2440/17 154/220"}})},
      {"INTL 2:2440/17 1:154/220", {}},
      {"TOPT 3", {}},
      {"FMPT 3", {}},
      {"TZUTC: 0100", Fields({{2000, "TZUTC: 0100"}})},
      {"   ", {}},  // nothing left after trimming
  };
  for (const Case& c : cases) {
    JamRig rig;
    rig.base.NewMessage(rig.d);
    rig.base.AddKludge(c.kludge);
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    std::vector<jam_reader::Subfield> fields = rig.Read().messages.at(0).subfields;
    // Must stop the test before the resize: with fewer than two fields the unsigned subtraction
    // below would wrap to a huge size.
    ASSERT_GE(fields.size(), 2u);
    fields.resize(fields.size() - 2);  // MSGID and PID follow
    EXPECT_EQ(fields, c.fields) << c.kludge;
  }
}

// The subfields stay below 500 bytes: one that would reach it is left out, later small ones
// still go in.
TEST(JamBaseTest, SubfieldBlockLimit) {
  JamRig rig;
  rig.base.NewMessage(rig.d);
  // A subfield costs 8 bytes of head plus its data, so 91 characters take 99 bytes. Kludges are
  // stored first; the other fields are laid out in the writer's own order, whatever the order of
  // the setter calls.
  for (int i = 0; i < 3; ++i) rig.base.AddKludge("X" + std::string(90, char('a' + i)));  // 3 x 99 bytes
  rig.base.SetFileAttach(std::string(79, 'p'));  // after MSGID and PID (53 bytes): 437
  rig.base.SetTo(std::string(35, 't'));          // 480
  rig.base.SetFrom(std::string(35, 'f'));        // would make 523
  rig.base.SetSubject("Hi");                     // 490
  ASSERT_EQ(rig.base.Save(rig.d), 0);
  const jam_reader::Message m = rig.Read().messages.at(0);
  // 480 for the fields up to the recipient, plus 10 for the subject. The sender's 43 bytes must
  // not be counted, since a reader steps through the subfields by this length.
  EXPECT_EQ(m.subfield_len, 490u);
  EXPECT_EQ(m.Field(jam_field::kSenderName), "");
  EXPECT_EQ(m.Field(jam_field::kSubject), "Hi");
  EXPECT_EQ(m.Field(jam_field::kReceiverName), std::string(35, 't'));
  EXPECT_EQ(m.Field(jam_field::kEnclosedFile), std::string(79, 'p'));
  EXPECT_EQ(m.subfields.front().data, "X" + std::string(90, 'a'));
}

TEST(JamBaseTest, ModCounterOnlyForSavedMessages) {
  JamRig rig;
  std::vector<std::string> before = rig.Files();
  // Locking and unlocking without a save must not touch the counter, because other programs take a
  // changed value to mean that the base has changed.
  ASSERT_EQ(rig.base.Lock(rig.d), 0);
  ASSERT_EQ(rig.base.Unlock(rig.d), 0);
  EXPECT_EQ(rig.Files(), before);
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
    EXPECT_EQ(rig.Read().mod_counter, n);
    EXPECT_EQ(rig.Read().active_msgs, n);
  }
}

// Bytes of the header block nobody names stay as another program wrote them.
TEST(JamBaseTest, HeaderBlockBytesKept) {
  JamRig rig;
  std::string jhr = Slurp(WithExt(rig.path, ".JHR"));
  // A period of 251 does not line up with powers of two, so bytes moved by 256 would show: offset
  // 24 holds 24, offset 280 holds 29.
  for (size_t i = 24; i < 1024; ++i) jhr[i] = static_cast<char>(i % 251);
  // Changed on disk while the base is already open. The message must then get number 5, so the
  // writer has to take the first number from the file at save time, not from what it saw in Open.
  jhr[20] = 5;  // BaseMsgNum 5
  WriteFile(WithExt(rig.path, ".JHR"), jhr);
  ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
  jam_reader::Base b = rig.Read();
  // Compared from byte 16 on, because the counters at 8 and 12 do change with a save.
  EXPECT_EQ(b.header_block.substr(16), jhr.substr(16, 1008));
  EXPECT_EQ(b.messages.at(0).number, 5u);
}

TEST(JamBaseTest, ExistingFilesOfAnEmptyBaseAreKept) {
  BaseRig rig;
  fs::path path = rig.jam_base.parent_path() / "KEPT";
  // An empty .JHR counts as a base still to be made, so Open succeeds and the header block is
  // written, but the files beside it must not be truncated. The new text goes behind the 12 bytes
  // already in .JDT, hence offset 12.
  WriteFile(WithExt(path, ".JHR"), "");
  WriteFile(WithExt(path, ".JDT"), "earlier text");
  WriteFile(WithExt(path, ".JLR"), "lastread");
  JamBase base;
  base.SetPath(path.string());
  ASSERT_TRUE(base.Open(rig.d));
  base.SetOrigin(kProgramId, kAkaAddress);
  ASSERT_EQ(WriteLetter(rig.d, base), 0);
  EXPECT_EQ(Slurp(WithExt(path, ".JLR")), "lastread");
  const jam_reader::Message m = jam_reader::Read(path).messages.at(0);
  EXPECT_EQ(m.offset, 12u);
  EXPECT_EQ(Slurp(WithExt(path, ".JDT")).substr(0, 12), "earlier text");
}

// A .JHR that holds something other than a base is left alone, and nothing is created beside it.
TEST(JamBaseTest, ForeignHeaderFileRefused) {
  struct Case { const char* what; std::string jhr; };
  // The rows miss the test for a base in different ways: far too short, one byte short with a good
  // signature, and long enough without a signature. An empty file is not among them, since that
  // one is accepted as new.
  const Case cases[] = {
      {"one byte", "J"},
      {"1023 bytes", std::string("JAM\0", 4) + std::string(1019, '\0')},
      {"no signature", std::string(2048, 'x')},
  };
  for (const Case& c : cases) {
    BaseRig rig;
    fs::path path = rig.jam_base.parent_path() / "ODD";
    WriteFile(WithExt(path, ".JHR"), c.jhr);
    JamBase base;
    base.SetPath(path.string());
    EXPECT_FALSE(base.Open(rig.d)) << c.what;
    EXPECT_EQ(Slurp(WithExt(path, ".JHR")), c.jhr) << c.what;
    for (const char* ext : {".JDT", ".JDX", ".JLR"}) EXPECT_FALSE(fs::exists(WithExt(path, ext))) << c.what << ext;
  }
}

// The file taken away here is the index. With a valid header block present, Open must fail instead
// of creating the missing file, because a fresh empty index would hide whatever messages the base
// holds.
TEST(JamBaseTest, MissingTextFileOfAnExistingBase) {
  JamRig rig;
  rig.base.Close();
  fs::remove(WithExt(rig.path, ".JDX"));
  EXPECT_FALSE(rig.base.Open(rig.d));
  EXPECT_FALSE(fs::exists(WithExt(rig.path, ".JDX")));
  EXPECT_NE(rig.ScreenText().find("SYSOP.JDX NOT FOUND"), std::string::npos);
}

// An index that ends inside a record has no end to append to: nothing is written.
TEST(JamBaseTest, TornIndexRefused) {
  JamRig rig;
  ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
  // One record of 8 bytes plus 3 makes 11. The refusal has to come before the first write, or a
  // text or header that no index record points to would stay behind.
  AppendFile(WithExt(rig.path, ".JDX"), "abc");
  std::vector<std::string> before = rig.Files();
  EXPECT_EQ(WriteLetter(rig.d, rig.base), kJamIndexError);
  EXPECT_EQ(rig.Files(), before);
}

TEST(JamBaseTest, LockHeldElsewhere) {
  JamRig rig;
  HostFile other;
  ASSERT_EQ(rig.d.host.files->Open(WithExt(rig.path, ".JHR").string(), OpenMode::kReadWrite, other), 0);
  // The lock is on .JHR, held through a second handle. While it lasts, a save returns 33 and
  // leaves the files as they were; after Close the same JamBase object must be able to save again.
  ASSERT_EQ(other.Lock(0, 1, true), 0);
  std::vector<std::string> before = rig.Files();
  EXPECT_EQ(WriteLetter(rig.d, rig.base), 33);
  EXPECT_EQ(rig.Files(), before);
  other.Close();
  EXPECT_EQ(WriteLetter(rig.d, rig.base), 0);
}

// Dates past 2038 are the low 32 bits of the count, read as unsigned.
TEST(JamBaseTest, DatesAfter2038) {
  BaseRig rig;
  // Set before the base is opened, since Open stamps the creation date. 2040-01-01 is 25567 days
  // after 1970, times 86400 makes 2208988800: above the signed 32-bit maximum of 2147483647, yet
  // within the unsigned range.
  rig.t->clock->Set(LocalTime{2040, 1, 1, 0, 0, 0, 0, 0});
  JamBase base;
  fs::path path = rig.jam_base.parent_path() / "LATER";
  base.SetPath(path.string());
  ASSERT_TRUE(base.Open(rig.d));
  ASSERT_EQ(WriteLetter(rig.d, base), 0);
  jam_reader::Base b = jam_reader::Read(path);
  EXPECT_EQ(b.date_created, 2208988800u);
  EXPECT_EQ(b.messages.at(0).date_written, 2208988800u);
}

}  // namespace
}  // namespace veluna
