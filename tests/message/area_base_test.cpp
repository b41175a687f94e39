// Finding a message area in MESSAGES.RA and opening its base: by position or by number, the
// Hudson board limit, the origin and the netmail addresses.
#include <gtest/gtest.h>

#include "message/area_base.h"
#include "message/jam_base.h"
#include "message/message_rig.h"
#include "session/records.h"

namespace veluna {
namespace {

// Puts area records into MESSAGES.RA, looks them up or opens them through OpenAreaBase, and checks
// both the returned base and what the request reports back. WriteAreas replaces the sample's area
// file, so it has to run before the lookup or open; a test that skips it works on the sample's own
// areas. Request builds the input, and OpenAreaBase fills the same object with its results. Where
// a message is written, separate readers then read the files back, so the check does not rest on
// the code that wrote them.
struct AreaRig : BaseRig {
  AreaBaseRequest Request(uint16_t area, bool by_area_num = true) const {
    AreaBaseRequest r;
    r.system_path = t->sample->ra;
    r.hudson_path = hudson_dir.string() + "/";
    r.addresses[0] = kMainAddress;
    r.addresses[1] = kAkaAddress;
    // Slots are picked by a record's AKA number, so 4 leads here. Its zero point is left out in
    // print: "3:33/333".
    r.addresses[4] = {3, 33, 333, 0};
    r.area_number = area;
    r.by_area_num = by_area_num;
    r.program_id = kProgramId;
    return r;
  }
  void WriteAreas(const std::vector<MessageAreaRecord>& areas) const {
    std::string bytes;
    // Records lie back to back with no header, so the vector's element 0 becomes position 1 in the
    // file.
    for (const MessageAreaRecord& a : areas) bytes.append(reinterpret_cast<const char*>(a.Data()), a.kSize);
    WriteFile(t->system_dir / "MESSAGES.RA", bytes);
  }
};

// By default a Hudson area; attribute bit 0x80 makes it JAM. Of the types used here, 1 is netmail,
// 2 echomail and 0 local.
MessageAreaRecord Area(uint16_t number, const std::string& name, uint8_t typ = 0, bool jam = false,
                       uint8_t aka = 0) {
  MessageAreaRecord a;
  a.SetAreaNum(number);
  a.SetName(name);
  a.SetTyp(typ);
  a.SetAttribute(jam ? 0x80 : 0);
  a.SetAkaAddress(aka);
  return a;
}

// Old BBS versions number the areas by their place in the file (up to 255), newer ones by the
// record's own number.
TEST(FindMessageAreaTest, ByPositionOrByNumber) {
  AreaRig rig;
  std::vector<MessageAreaRecord> areas;
  // Numbers run from 999 down to 700, so no untouched record has a number that the cases below ask
  // for.
  for (uint16_t i = 1; i <= 300; ++i) areas.push_back(Area(static_cast<uint16_t>(1000 - i), "Area " + std::to_string(i)));
  // Index 6 is position 7: asking for 3 gives "Area 3" by position but "Area 7" by number.
  areas[6].SetAreaNum(3);
  areas[299].SetAreaNum(300);
  // Position and number are both 10 here, so either way of searching meets the same nameless
  // record.
  areas[9].SetName("");
  areas[9].SetAreaNum(10);
  rig.WriteAreas(areas);
  struct Case { uint16_t area; bool by_num; AreaLookup result; const char* name; };
  const Case cases[] = {
      {3, false, AreaLookup::kFound, "Area 3"},
      {3, true, AreaLookup::kFound, "Area 7"},
      {255, false, AreaLookup::kFound, "Area 255"},
      {256, false, AreaLookup::kNotFound, ""},
      {300, false, AreaLookup::kNotFound, ""},
      {300, true, AreaLookup::kFound, "Area 300"},
      {10, false, AreaLookup::kNotFound, ""},  // a record without a name holds no area
      {10, true, AreaLookup::kNotFound, ""},
      {12, true, AreaLookup::kNotFound, ""},
      {0, false, AreaLookup::kNotFound, ""},
  };
  for (const Case& c : cases) {
    MessageAreaRecord found;
    EXPECT_EQ(FindMessageArea(rig.d, rig.t->sample->ra, c.area, c.by_num, found), c.result) << c.area << c.by_num;
    // A failed lookup must also leave the name empty.
    EXPECT_EQ(found.Name(), c.name) << c.area << c.by_num;
  }
  fs::remove(rig.t->system_dir / "MESSAGES.RA");
  MessageAreaRecord found;
  EXPECT_EQ(FindMessageArea(rig.d, rig.t->sample->ra, 1, true, found), AreaLookup::kNoAreaFile);
}

TEST(OpenAreaBaseTest, SampleAreasOpen) {
  struct Case { uint16_t area; const char* name; uint8_t attribute; bool jam; };
  // 0x8C contains the JAM bit 0x80, 0x04 does not; the whole byte must come back in the request.
  const Case cases[] = {{1, "Letters to the Sysop", 0x04, false}, {2, "Harbour Chatter", 0x8C, true}};
  for (const Case& c : cases) {
    AreaRig rig;
    AreaBaseRequest request = rig.Request(c.area);
    std::unique_ptr<MessageBase> base = OpenAreaBase(rig.d, request);
    ASSERT_TRUE(base);
    EXPECT_TRUE(request.opened);
    EXPECT_EQ(request.area_name, c.name);
    EXPECT_EQ(request.area_attribute, c.attribute);
    EXPECT_EQ(request.area_type, 0);
    ASSERT_EQ(WriteLetter(rig.d, *base), 0);
    if (c.jam) {
      EXPECT_EQ(jam_reader::Read(rig.jam_base).messages.size(), 1u);
    } else {
      EXPECT_EQ(hudson_reader::Read(rig.hudson_dir).messages.at(0).board, c.area);
    }
  }
}

TEST(OpenAreaBaseTest, NothingOpened) {
  struct Case { const char* what; uint16_t area; };
  // Area 201 is in the file and has a name, so only the board limit can refuse it.
  const Case cases[] = {{"area 0", 0}, {"an area without a name", 3}, {"no such area", 9},
                        {"a Hudson board above 200", 201}};
  for (const Case& c : cases) {
    AreaRig rig;
    rig.WriteAreas({Area(1, "One"), Area(3, ""), Area(201, "Too high")});
    AreaBaseRequest request = rig.Request(c.area);
    EXPECT_FALSE(OpenAreaBase(rig.d, request)) << c.what;
    EXPECT_FALSE(request.opened) << c.what;
  }
}

TEST(OpenAreaBaseTest, JamAreaHasNoBoardLimit) {
  AreaRig rig;
  MessageAreaRecord jam = Area(900, "Far away", 0, true);
  jam.SetJamBase((rig.jam_base.parent_path() / "FAR").string());
  rig.WriteAreas({jam});
  AreaBaseRequest request = rig.Request(900);
  ASSERT_TRUE(OpenAreaBase(rig.d, request));
  // The test makes no FAR files itself: opening the area creates the base.
  EXPECT_TRUE(fs::exists(rig.jam_base.parent_path() / "FAR.JHR"));
}

// A netmail is from and to the main address; the message id names the area's own AKA, and an
// AKA beyond the table's ten the main address.
TEST(OpenAreaBaseTest, OriginAndNetmailAddresses) {
  struct Case { uint8_t typ; uint8_t aka; std::string msgid_address; bool addresses; };
  const Case cases[] = {
      {1, 1, "1:154/220.3", true},
      {1, 4, "3:33/333", true},
      {0, 1, "1:154/220.3", false},
      {2, 12, "2:2440/17", false},  // echomail is written as local mail
  };
  for (const Case& c : cases) {
    AreaRig rig;
    MessageAreaRecord jam = Area(5, "Net", c.typ, true, c.aka);
    jam.SetJamBase((rig.jam_base.parent_path() / "NET").string());
    rig.WriteAreas({jam});
    AreaBaseRequest request = rig.Request(5);
    std::unique_ptr<MessageBase> base = OpenAreaBase(rig.d, request);
    ASSERT_TRUE(base);
    ASSERT_EQ(WriteLetter(rig.d, *base), 0);
    const jam_reader::Message m = jam_reader::Read(rig.jam_base.parent_path() / "NET").messages.at(0);
    EXPECT_EQ(m.Field(jam_field::kMsgId), c.msgid_address + " " + MsgIdSerial(rig.d)) << int{c.aka};
    EXPECT_EQ(m.Field(jam_field::kDAddress), c.addresses ? "2:2440/17" : "") << int{c.typ};
    EXPECT_EQ(m.Field(jam_field::kOAddress), c.addresses ? "2:2440/17" : "") << int{c.typ};
    // The mask covers JAM's local, echomail and netmail bits, so exactly one may be set; type 2
    // must give the local bit.
    EXPECT_EQ(m.attribute & 0x03800000, c.addresses ? 0x02000000u : 0x00800000u) << int{c.typ};
  }
}

// A base another node holds locked is not taken: nothing may be written without the lock.
TEST(OpenAreaBaseTest, LockedBaseIsNotOpened) {
  AreaRig rig;
  HostFile other;
  ASSERT_EQ(rig.d.host.files->Open((rig.hudson_dir / "MSGINFO.BBS").string(), OpenMode::kReadWrite, other), 0);
  // Holder and door share one process here, so the lock must belong to the open file: ordinary
  // POSIX record locks of one process never conflict. The range must also overlap the one
  // OpenAreaBase locks.
  ASSERT_EQ(other.Lock(406, 2, true), 0);
  AreaBaseRequest request = rig.Request(1);
  EXPECT_FALSE(OpenAreaBase(rig.d, request));
  EXPECT_FALSE(request.opened);
  other.Close();
  // The same request now succeeds, which shows that the lock alone caused the refusal.
  EXPECT_TRUE(OpenAreaBase(rig.d, request));
}

}  // namespace
}  // namespace veluna
