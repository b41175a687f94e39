// ZmodemReceive against a scripted sender on the loopback line: what it answers to each frame,
// the hostile cases (upper-case hex, long subpackets, wrong CRCs, cancels inside data, names
// that point elsewhere, garbage, a lost carrier, the sysop's Esc), and the batch's end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "recording_progress.h"
#include "rig/test_door.h"
#include "scripted_sender.h"
#include "zmodem/zmodem_receive.h"

namespace veluna::zmodem_test {
namespace {

namespace fs = std::filesystem;
using namespace zm;

// Repeatable noise: the same seed gives the same bytes, so a failure can be run again. The
// unsigned multiplication wraps at 32 bits, and bits 16 to 23 are taken because the lowest bits of
// such a generator repeat after a few steps.
std::string Bytes(size_t size, uint8_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Walks the whole tree and keeps full paths, so a file that landed outside the attach directory
// but still under the starting one shows up as well.
std::set<std::string> FilesUnder(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_directory()) files.insert(entry.path().string());
  }
  return files;
}

// The leading zero makes the literal octal, as in the offer's text. It is 175304202 seconds after
// 1970, a moment in 1975, so the time of writing can never pass for it by chance.
constexpr uint32_t kModified = 01234567012;  // the octal time every offered file carries

// A test door whose caller is a scripted sender, and a fresh attach directory two levels down.
class Rig {
 public:
  // Two levels down, a name such as "../../OUT.TXT" that was followed would land in the door's own
  // directory, where FilesUnder can see it.
  explicit Rig(TestDoorOptions options = {}) : t(MakeTestDoor(options)) {
    target = t->dir / "inbox" / "attach";
    fs::create_directories(target);
  }

  // The whole conversation is queued before Receive runs, so this sender cannot react to an
  // answer. A test has to script what a real sender would send after the answer it expects,
  // including the repeat after an error.
  void Send(std::string_view bytes, uint64_t at_ms = 0) { t->line->Script(bytes, at_ms); }
  // The sender's ZFIN, and its "OO" once the receiver has answered.
  void Finish(uint64_t at_ms) {
    Send(HexHeader(kZfin), at_ms);
    Send("OO", at_ms + 50);
  }
  void Offer(std::string_view name, size_t length) { Send(FileOffer(FileInformation(name, length, kModified))); }

  bool Receive() { return ReceiveFiles(t->door, progress, target.string()); }
  std::vector<SentHeader> Headers() const { return HeadersIn(t->line->Sent()); }
  std::vector<int> Types() const { return TypesIn(t->line->Sent()); }
  std::string File(const std::string& name) const { return ReadAll(target / name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // A directory iterator gives its entries in no fixed order; the sort below lets tests compare
    // the list directly.
    for (const auto& entry : fs::directory_iterator(target)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Cancelled() const {
    // The receiver's cancel is eight CANs followed by ten backspaces. It may stand anywhere in
    // what was sent, since headers go out before it.
    return t->line->Sent().find(std::string(8, '\x18') + std::string(10, '\b')) != std::string::npos;
  }

  std::unique_ptr<TestDoor> t;
  fs::path target;
  RecordingProgress progress;
};

// Compares type and all four header bytes, so a request for another position is not counted.
int Count(const std::vector<SentHeader>& headers, SentHeader wanted) {
  return static_cast<int>(std::count(headers.begin(), headers.end(), wanted));
}

SentHeader Rpos(uint32_t position) { return {kZrpos, Position(position)}; }
SentHeader Ack(uint32_t position) { return {kZack, Position(position)}; }

TEST(ZmodemRig, OneFileArrivesWithItsTimeAndTheBatchEndsWithTheGoodbye) {
  Rig rig;
  const std::string data = Bytes(3000, 1);
  rig.Offer("report.txt", data.size());
  // The first subpacket ends with "i" and gets no answer, the second with "k" and gets one. That
  // is why the list below has a single ZACK, at 1000 + 2000 = 3000, between the request for
  // position 0 and the ZRINIT that answers ZEOF.
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(data.substr(0, 1000), 'i') + Subpacket(data.substr(1000), 'k'));
  rig.Send(BinaryHeader(kZeof, 3000));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.Headers(), (std::vector<SentHeader>{{kZrinit, {0, 0, 0, 0x27}}, Rpos(0), Ack(3000),
                                                    {kZrinit, {0, 0, 0, 0x27}}, {kZfin, Position(0)}}));
  EXPECT_EQ(rig.Names(), std::vector<std::string>{"REPORT.TXT"});
  EXPECT_TRUE(rig.File("REPORT.TXT") == data);
  struct stat st;
  ASSERT_EQ(::stat((rig.target / "REPORT.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kModified);
  EXPECT_FALSE(rig.t->line->Binary());  // binary only while the transfer runs
}

// Two independent properties of the letter: "j" and "k" ask for an answer, "h" and "k" close the
// frame. The four cases cover each combination once.
struct FrameEndCase {
  char frame_end;
  bool acknowledged;  // ZACK with the position after the subpacket
  bool header_next;   // the sender sends a new ZDATA header after it
};

class FrameEnds : public ::testing::TestWithParam<FrameEndCase> {};

// Whatever its frame end, a subpacket is written and counted before anything is answered.
TEST_P(FrameEnds, EverySubpacketIsWrittenAndCountedBeforeTheAnswer) {
  const FrameEndCase& c = GetParam();
  Rig rig;
  const std::string a = Bytes(100, 2), b = Bytes(50, 3);
  rig.Offer("ENDS.BIN", 150);
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(a, c.frame_end));
  // After "h" or "k" the data may go on only under a new header, which must name position 100.
  // After "i" or "j" the next subpacket follows directly in the same frame.
  if (c.header_next) rig.Send(BinaryHeader(kZdata, 100));
  rig.Send(Subpacket(b, 'h') + BinaryHeader(kZeof, 150));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("ENDS.BIN") == a + b);
  EXPECT_EQ(Count(rig.Headers(), Ack(100)), c.acknowledged ? 1 : 0);
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)), 1);  // nothing was asked for again
}

// The test name takes its letter from "EGQW" by index, so the order of the values matters: h, i,
// j, k become ZCRCE, ZCRCG, ZCRCQ and ZCRCW.
INSTANTIATE_TEST_SUITE_P(ZmodemRig, FrameEnds,
                         ::testing::Values(FrameEndCase{'h', false, true}, FrameEndCase{'i', false, false},
                                           FrameEndCase{'j', true, false}, FrameEndCase{'k', true, true}),
                         [](const auto& info) { return std::string("ZCRC") + "EGQW"[info.index]; });

TEST(ZmodemRig, UpperCaseHexHeaderIsRefusedWithoutCountingAnError) {
  Rig rig;
  // The position 0xABCDEF makes sure there are letters among the hex digits. The loop covers the
  // 14 digits of type, position and CRC (2 + 8 + 4) behind the 4 bytes of the prefix, which stay
  // as they are. The assertion below proves that something did change.
  std::string upper = HexHeader(kZfin, 0xABCDEF);
  for (size_t i = 4; i < 18; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
  ASSERT_NE(upper, HexHeader(kZfin, 0xABCDEF));
  rig.Send(upper);
  rig.Finish(500);

  EXPECT_TRUE(rig.Receive());
  // Had the upper-case ZFIN been taken, the batch would have ended with one ZRINIT and one ZFIN.
  // The second ZRINIT shows that the receiver went back to waiting, and the ZFIN answers the
  // proper one at 500 ms.
  EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZrinit, kZfin}));
  EXPECT_EQ(rig.progress.errors, 0);
}

struct LengthCase {
  size_t length;
  bool accepted;
};

class SubpacketLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SubpacketLength, AtMost8192BytesAreTaken) {
  const LengthCase& c = GetParam();
  Rig rig;
  const std::string first = Bytes(c.length, 4), again = Bytes(100, 5);
  // In the refused case nothing of the long subpacket may reach the file, so the offer gives the
  // length of the 100 bytes that are sent in its place from position 0.
  rig.Offer("LONG.BIN", c.accepted ? c.length : again.size());
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(first, 'k'));
  if (c.accepted) {
    rig.Send(BinaryHeader(kZeof, static_cast<uint32_t>(c.length)));
  } else {
    rig.Send(BinaryHeader(kZdata, 0) + Subpacket(again, 'k') + BinaryHeader(kZeof, 100));
  }
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("LONG.BIN") == (c.accepted ? first : again));
  EXPECT_EQ(rig.progress.Saw("Long packet"), !c.accepted);
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)) > 1, !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(ZmodemRig, SubpacketLength,
                         ::testing::Values(LengthCase{8192, true}, LengthCase{8193, false}),
                         [](const auto& info) { return std::to_string(info.param.length); });

class WrongCrc : public ::testing::TestWithParam<bool> {};

// The data CRC follows the letter of the header before it: "C" 32-bit, "A" 16-bit.
TEST_P(WrongCrc, IsAnsweredWithAPositionRequestAtTheOldPosition) {
  const bool crc32 = GetParam();
  Rig rig;
  const std::string a = Bytes(1000, 6), b = Bytes(1000, 7);
  rig.Offer("CRC.BIN", 2000);
  // The last argument spoils the CRC of the second subpacket only. The first has been counted by
  // then, so the request names 1000 and the repeat starts there, not at 0.
  rig.Send(BinaryHeader(kZdata, 0, crc32) + Subpacket(a, 'i', crc32) + Subpacket(b, 'k', crc32, true));
  rig.Send(BinaryHeader(kZdata, 1000, crc32) + Subpacket(b, 'k', crc32) + BinaryHeader(kZeof, 2000, crc32));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("CRC.BIN") == a + b);
  EXPECT_EQ(Count(rig.Headers(), Rpos(1000)), 1);
  EXPECT_EQ(rig.progress.errors, 1);
}

INSTANTIATE_TEST_SUITE_P(ZmodemRig, WrongCrc, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Crc32" : "Crc16"; });

TEST(ZmodemRig, EofAtAnotherPositionIsIgnoredWithoutANewRequest) {
  Rig rig;
  const std::string a = Bytes(1000, 8);
  rig.Offer("EOF.BIN", 1000);
  // The data ends at 1000, so the ZEOF at 500 does not fit and gets no answer at all; the one at
  // 1000 closes the file. The single ZRPOS in the list below is the one that accepted the offer.
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(a, 'h') + BinaryHeader(kZeof, 500) + BinaryHeader(kZeof, 1000));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("EOF.BIN") == a);
  EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZrpos, kZrinit, kZfin}));
}

TEST(ZmodemRig, DataAtAnotherPositionIsABadPosition) {
  Rig rig;
  const std::string a = Bytes(1000, 9);
  rig.Offer("POS.BIN", 1000);
  // The receiver stands at 0 and the data claims 700. Both counted requests are therefore for 0:
  // one that accepted the offer and one for this frame.
  rig.Send(BinaryHeader(kZdata, 700) + Subpacket(a.substr(700), 'k'));
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(a, 'k') + BinaryHeader(kZeof, 1000));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("POS.BIN") == a);
  EXPECT_TRUE(rig.progress.Saw("Bad position"));
  EXPECT_EQ(rig.progress.errors, 1);
  // One request for the bad data, none for the rest of it: a real sender restarts once for
  // every request, and each restart of one too many sends data for a position again.
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)), 2);
}

// Data that still arrives long after the sender was interrupted means the request was lost.
TEST(ZmodemRig, InterruptedDataLongAfterTheRequestIsAskedForAgain) {
  Rig rig;
  const std::string a = Bytes(1000, 9);
  rig.Offer("LOST.BIN", 1000);
  rig.Send(BinaryHeader(kZdata, 700) + Subpacket(a.substr(700, 100), 'k'));
  // The rest of the interrupted data arrives 3000 ms after the start, too late to be what was
  // merely in flight. It brings the third request, after the one for the offer and the one for the
  // wrong position, and the right data follows 100 ms later.
  rig.Send(Subpacket(a.substr(800), 'k'), 3000);
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(a, 'k') + BinaryHeader(kZeof, 1000), 3100);
  rig.Finish(4000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("LOST.BIN") == a);
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)), 3);
}

// A sender that escapes control characters still has data in flight after a position request:
// its escaped 0x01 to 0x03 are ZDLE and "A" to "C", which must not be taken for headers.
TEST(ZmodemRig, DataStillInFlightAfterARequestIsNoHeader) {
  Rig rig;
  const std::string data = Bytes(2000, 24);
  rig.Offer("STALE.BIN", data.size());
  // The final argument escapes control characters, so each 0x01 travels as ZDLE and 0x41, the byte
  // with bit 6 flipped. The frame starts at 1000 while the receiver stands at 0, which leaves
  // about 8000 bytes on the line to be passed over before the good header.
  rig.Send(BinaryHeader(kZdata, 1000) + Subpacket(std::string(4000, '\x01') + "\x02\x03", 'i', true, false, true));
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(data, 'k') + BinaryHeader(kZeof, 2000));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("STALE.BIN") == data);
  EXPECT_EQ(rig.progress.errors, 1);  // the position, nothing else
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)), 2);
}

TEST(ZmodemRig, FiveCansInsideASubpacketCancelAndTheFileIsGone) {
  Rig rig;
  rig.Offer("CANCEL.BIN", 5000);
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(Bytes(2000, 10), 'i'));
  // This subpacket has no frame end: the five CANs cut it off in the middle of the data. The 2000
  // bytes before it were complete, and still the file must go.
  rig.Send(Escaped(Bytes(300, 11)) + std::string(5, '\x18'));
  rig.Send(Bytes(3000, 12), 500);  // still in flight after the cancel
  rig.Send("k", 60000);            // long after: a key the door may read again

  EXPECT_FALSE(rig.Receive());
  EXPECT_TRUE(rig.progress.Saw("Got CANCEL"));
  EXPECT_TRUE(rig.Cancelled());
  EXPECT_TRUE(rig.Names().empty());
  // Moves the clock past the moment the "k" is due, however long Receive itself has waited. If the
  // receiver had read on until the line was empty for good, the key would be missing here.
  rig.t->clock->Advance(60000);
  ASSERT_TRUE(rig.t->line->DataReady());
  EXPECT_EQ(rig.t->line->Receive(), 'k');  // the flight was read away, nothing after it
  EXPECT_FALSE(rig.t->line->DataReady());
}

struct EscapeCase {
  const char* title;
  std::string on_line;  // as it arrives inside the subpacket
  std::string data;     // what it stands for; empty: the subpacket is refused
};

// googletest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.title; }

class Escapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escapes, InsideDataStandForTheirBytes) {
  const EscapeCase& c = GetParam();
  Rig rig;
  // A refused escape has no data of its own, so the file becomes the single byte "x", which the
  // repeat further down delivers.
  const std::string data = c.data.empty() ? "x" : c.data;
  rig.Offer("ESC.BIN", data.size());
  // The subpacket is put together by hand because the helper would choose its own escapes. The CRC
  // covers the decoded data and the frame-end letter, not the bytes as they travel: for "\x18X" it
  // is taken over 0x18 and "k".
  rig.Send(BinaryHeader(kZdata, 0) + c.on_line + "\x18k" + Escaped(Crc(data + 'k', true)));
  if (c.data.empty()) rig.Send(BinaryHeader(kZdata, 0) + Subpacket(data, 'k'));
  rig.Send(BinaryHeader(kZeof, static_cast<uint32_t>(data.size())));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.File("ESC.BIN"), data);
  EXPECT_EQ(rig.progress.errors, c.data.empty() ? 1 : 0);
}

// An ordinary escape flips bit 6: "X" is 0x58 and stands for 0x18, 0xd3 stands for 0x93. The
// letters "l" and "m" are exceptions for 0x7f and 0xff. A flow control byte between ZDLE and its
// letter is dropped without ending the escape, and 0x61 is no escape at all, so it costs one
// error.
INSTANTIATE_TEST_SUITE_P(
    ZmodemRig, Escapes,
    ::testing::Values(EscapeCase{"Rubout", "\x18l", "\x7f"}, EscapeCase{"RuboutWithBit7", "\x18m", "\xff"},
                      EscapeCase{"Zdle", "\x18X", "\x18"}, EscapeCase{"XoffWithBit7", "\x18\xd3", "\x93"},
                      // ZDLE and three more CANs are no cancel: the byte after them is the escape.
                      EscapeCase{"FourCans", "ab\x18\x18\x18\x18X", "ab\x18"},
                      EscapeCase{"FlowControlAfterZdle", "\x18\x11X", "\x18"},
                      EscapeCase{"NoEscape", "\x18\x61", ""}),
    [](const auto& info) { return std::string(info.param.title); });

struct NameCase {
  const char* sent;
  const char* landed;  // empty: skipped
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.sent; }

class SentNames : public ::testing::TestWithParam<NameCase> {};

// Only the last component is used; a name that could leave the directory is not created at all.
TEST_P(SentNames, LandInTheTargetDirectoryOrAreSkipped) {
  const NameCase& c = GetParam();
  Rig rig;
  // Only what is new after the transfer counts, so files the door itself keeps in its directory do
  // not disturb the comparison.
  const std::set<std::string> before = FilesUnder(rig.t->dir);
  rig.Offer(c.sent, 10);
  std::string landed = c.landed;
  // A skipped file gets no data in the script, as a real sender goes on after ZSKIP. The ZFIN then
  // comes directly after the offer.
  if (!landed.empty()) rig.Send(BinaryHeader(kZdata, 0) + Subpacket("0123456789", 'k') + BinaryHeader(kZeof, 10));
  rig.Finish(2000);

  EXPECT_TRUE(rig.Receive());
  std::set<std::string> added;
  for (const std::string& f : FilesUnder(rig.t->dir)) {
    if (!before.contains(f)) added.insert(f);
  }
  if (landed.empty()) {
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZskip, kZfin}));
  } else {
    // The set must hold exactly this one path: a second copy elsewhere under the door's directory
    // would fail the test as surely as a missing file.
    EXPECT_EQ(added, std::set<std::string>{(rig.target / landed).string()});
    EXPECT_EQ(rig.File(landed), "0123456789");
  }
}

// Both kinds of slash and the drive colon separate components, and the rest is put in upper case.
// "dir/" leaves an empty last component and "../.." leaves "..", so both are skipped like names
// with control characters.
INSTANTIATE_TEST_SUITE_P(
    ZmodemRig, SentNames,
    ::testing::Values(NameCase{"../../OUT.TXT", "OUT.TXT"}, NameCase{"..\\..\\DOS.TXT", "DOS.TXT"},
                      NameCase{"C:\\RA\\FILES\\x.zip", "X.ZIP"}, NameCase{"/etc/passwd", "PASSWD"},
                      NameCase{"sub/dir/name.txt", "NAME.TXT"}, NameCase{"...", "..."}, NameCase{"..", ""},
                      NameCase{"../..", ""}, NameCase{".", ""}, NameCase{"dir/", ""},
                      NameCase{"BAD\x01NAME", ""}, NameCase{"TAB\tNAME", ""}),
    [](const auto& info) { return "Name" + std::to_string(info.index); });

TEST(ZmodemRig, UnsafeNameShowsThatItCannotBeCreated) {
  Rig rig;
  rig.Offer("../..", 10);
  rig.Finish(2000);
  EXPECT_TRUE(rig.Receive());
  // The message carries only the last component, "..", not the path as sent. The file name was
  // never shown either, because the name is refused first.
  EXPECT_TRUE(rig.progress.Saw("Unable to create .."));
  EXPECT_TRUE(rig.progress.names.empty());
}

TEST(ZmodemRig, CarrierLostInTheMiddleOfAFile) {
  Rig rig;
  rig.Offer("LOST.BIN", 100000);
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(Bytes(4000, 12), 'i'));
  rig.Send(Subpacket(Bytes(4000, 13), 'i'), 5000);
  // The carrier goes at 1000 ms, between the data at 0 and the data at 5000, so the receiver
  // notices it while it waits and the second subpacket never counts.
  rig.t->line->DropCarrierAt(1000);

  EXPECT_FALSE(rig.Receive());
  EXPECT_TRUE(rig.progress.Saw("Lost carrier"));
  EXPECT_EQ(rig.progress.frames.back(), kNoCarrier);
  EXPECT_TRUE(rig.Names().empty());
}

TEST(ZmodemRig, EscOnTheLocalKeyboardCancels) {
  Rig rig;
  rig.Offer("ESC.BIN", 100000);
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(Bytes(4000, 14), 'i'));
  // The "a" comes first to show that another key neither cancels nor stays in front of the Esc. No
  // more data is scripted, so the receiver is waiting on the line when the Esc arrives at 2000 ms.
  rig.t->keys->Push('a', 500);
  rig.t->keys->Push(key::kEsc, 2000);

  EXPECT_FALSE(rig.Receive());
  EXPECT_TRUE(rig.progress.Saw("Aborted from keyboard"));
  EXPECT_TRUE(rig.Cancelled());
  EXPECT_TRUE(rig.Names().empty());
  EXPECT_EQ(rig.t->keys->Pending(), 0u);  // other keys are read and dropped
  EXPECT_LT(rig.t->clock->MonotonicMs(), 10000u);  // the Esc ends the wait, not a time-out
}

class HeaderGarbage : public ::testing::TestWithParam<size_t> {};

// Up to the limit, garbage before a header is passed over; beyond it the search gives up once,
// which costs one retry and a new position request.
TEST_P(HeaderGarbage, BeyondTheLimitIsAHeaderError) {
  const size_t garbage = GetParam();
  const bool beyond = garbage > 8 * 1024 * 1024;
  Rig rig;
  const std::string data = Bytes(500, 15);
  rig.Offer("GARBAGE.BIN", data.size());
  // The garbage lies between the offer and its data, and "x" can never begin a header. With
  // 8388608 bytes the first search still reaches ZDATA; with one more it gives up, and the next
  // search finds the same header.
  rig.Send(std::string(garbage, 'x'));
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(data, 'k') + BinaryHeader(kZeof, 500));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("GARBAGE.BIN") == data);
  EXPECT_EQ(rig.progress.Saw("Header error"), beyond);
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)), beyond ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(ZmodemRig, HeaderGarbage, ::testing::Values(8 * 1024 * 1024, 8 * 1024 * 1024 + 1),
                         [](const auto& info) { return info.index == 0 ? "AtTheLimit" : "OneBeyond"; });

TEST(ZmodemRig, FinAtTheFirstWaitIsAnswered) {
  Rig rig;
  // The "rz" text is passed over as garbage. ZRQINIT calls for a second ZRINIT, and the ZFIN that
  // follows without an offer ends an empty batch, which counts as success.
  rig.Send("rz\r" + HexHeader(kZrqinit));
  rig.Finish(500);
  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZrinit, kZfin}));
  EXPECT_TRUE(rig.Names().empty());
}

TEST(ZmodemRig, CommandIsAcknowledgedAndNeverRun) {
  Rig rig;
  const fs::path marker = rig.t->dir / "ran";
  // If the command were run, it would create the marker file. Its closing NUL is added as a string
  // of length 1 because a plain "\0" literal would append nothing.
  rig.Send(BinaryHeader(kZcommand, 0) + Subpacket("touch " + marker.string() + std::string(1, '\0'), 'k'));
  rig.Finish(500);

  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZcompl, kZfin}));
  EXPECT_FALSE(fs::exists(marker));
}

TEST(ZmodemRig, SkipFromTheSenderDropsThePartialFileAndTheBatchGoesOn) {
  Rig rig;
  const std::string second = Bytes(700, 16);
  rig.Offer("FIRST.BIN", 5000);
  // The frame end "h" wants no answer, so the first file leaves only its ZRPOS in the list below.
  // ZSKIP is then answered with ZRINIT, which invites the next offer.
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(Bytes(500, 17), 'h') + HexHeader(kZskip));
  rig.Offer("SECOND.BIN", second.size());
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(second, 'k') + BinaryHeader(kZeof, 700));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.Names(), std::vector<std::string>{"SECOND.BIN"});
  EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZrpos, kZrinit, kZrpos, kZack, kZrinit, kZfin}));
}

TEST(ZmodemRig, UnexpectedHeaderInAFileCostsARetryAndARequest) {
  Rig rig;
  const std::string data = Bytes(800, 18);
  rig.Offer("ODD.BIN", data.size());
  // ZRQINIT has no place after an accepted offer and brings a second request for 0. Nothing was
  // written yet, so the ZDATA for position 0 that is already queued serves that request too.
  rig.Send(HexHeader(kZrqinit) + BinaryHeader(kZdata, 0) + Subpacket(data, 'k') + BinaryHeader(kZeof, 800));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("ODD.BIN") == data);
  EXPECT_EQ(Count(rig.Headers(), Rpos(0)), 2);
}

TEST(ZmodemRig, FinInTheMiddleOfAFileIsAnsweredAndThePartialFileGoes) {
  Rig rig;
  rig.Offer("HALF.BIN", 5000);
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(Bytes(1000, 19), 'h'));
  rig.Finish(500);

  // A goodbye with 4000 bytes still to come is a failure for the caller, but the sender gets its
  // ZFIN and no cancel.
  EXPECT_FALSE(rig.Receive());
  EXPECT_EQ(rig.Types().back(), kZfin);
  EXPECT_FALSE(rig.Cancelled());
  EXPECT_TRUE(rig.Names().empty());
}

TEST(ZmodemRig, FreeCountIsAnsweredWithTheFreeSpace) {
  Rig rig;
  rig.Send(HexHeader(kZfreecnt));
  rig.Finish(500);
  EXPECT_TRUE(rig.Receive());
  ASSERT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZack, kZfin}));
  // The ZACK carries the free space in the four bytes that otherwise hold a position.
  EXPECT_GT(rig.Headers()[1].position(), 0u);
}

TEST(ZmodemRig, BareFlowControlInsideDataIsDropped) {
  Rig rig;
  // The literal is split before "CD" because C and D are hex digits and would be read as part of
  // "\x93". The CRC is taken over "ABCDk", so the four flow control bytes count neither as data
  // nor in the check.
  std::string subpacket = "AB\x11\x13\x91\x93" "CD\x18k" + Escaped(Crc("ABCDk", true));
  rig.Offer("FLOW.BIN", 4);
  rig.Send(BinaryHeader(kZdata, 0) + subpacket + BinaryHeader(kZeof, 4));
  rig.Finish(1000);
  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.File("FLOW.BIN"), "ABCD");
}

// ZSINIT asks for escaped control characters: ZRINIT announces it and bare ones are noise.
TEST(ZmodemRig, SenderThatEscapesControlCharactersGetsThemDropped) {
  Rig rig;
  // The flag belongs in the last of the four header bytes, which is the top byte of the position
  // value, hence the shift by 24. The subpacket is a lone NUL, an empty attention string.
  rig.Send(BinaryHeader(kZsinit, static_cast<uint32_t>(kSenderEscCtl) << 24) + Subpacket(std::string(1, '\0'), 'k'));
  rig.Send(HexHeader(kZrqinit));  // calls for another ZRINIT, which now announces ESCCTL
  rig.Send(FileOffer(FileInformation("CTL.BIN", 4, kModified), true, true));
  // Bare control characters on the way are dropped; the escaped 0x01 is data.
  std::string subpacket = "A\x01" "B\x1f\x80" "C" "\x18\x41" "\x18k" + Escaped(Crc("ABC\x01k", true), true);
  // Of the bytes between the letters, 0x01, 0x1f and 0x80 are dropped, while ZDLE with 0x41 yields
  // a real 0x01. That makes the four bytes "ABC\x01" the offer promised.
  rig.Send(BinaryHeader(kZdata, 0, true, true) + subpacket + BinaryHeader(kZeof, 4, true, true));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.File("CTL.BIN"), "ABC\x01");
  std::vector<SentHeader> headers = rig.Headers();
  ASSERT_GE(headers.size(), 3u);
  // The ZACK for ZSINIT still carries 0x27; the request to escape, 0x40, appears in the ZRINIT
  // after it.
  EXPECT_EQ(headers[1], (SentHeader{kZack, {0, 0, 0, 0x27}}));
  EXPECT_EQ(headers[2], (SentHeader{kZrinit, {0, 0, 0, 0x67}}));
}

// A caller whose line does not carry every byte (a telnet caller without binary) is asked from
// the first ZRINIT on to escape control characters, and bare ones are noise.
TEST(ZmodemRig, CallerWithoutBinaryLineIsAskedToEscapeControlCharacters) {
  Rig rig;
  // Has to be set before Receive, since the very first ZRINIT must already carry 0x67. No ZSINIT
  // is sent here: the line alone is the reason.
  rig.t->line->SetCallerSendsBinary(false);
  rig.Send(FileOffer(FileInformation("CTL.BIN", 2, kModified), true, true));
  rig.Send(BinaryHeader(kZdata, 0, true, true) + "A\r\n" "B" "\x18k" + Escaped(Crc("ABk", true), true) +
           BinaryHeader(kZeof, 2, true, true));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_EQ(rig.File("CTL.BIN"), "AB");
  std::vector<SentHeader> headers = rig.Headers();
  ASSERT_FALSE(headers.empty());
  EXPECT_EQ(headers[0], (SentHeader{kZrinit, {0, 0, 0, 0x67}}));
}

TEST(ZmodemRig, AttentionStringGoesOutBeforeTheNewRequest) {
  Rig rig;
  rig.Send(BinaryHeader(kZsinit, 0) + Subpacket(std::string("HEY") + '\0', 'k'));
  rig.Send(HexHeader(kZrqinit));
  const std::string data = Bytes(300, 20);
  rig.Offer("ATTN.BIN", data.size());
  // The spoiled CRC forces a position request, the occasion for the attention string that ZSINIT
  // has set above.
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(data, 'k', true, true));
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(data, 'k') + BinaryHeader(kZeof, 300));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  // The first 18 bytes are the 4 of the prefix and the 14 hex digits; the line ending behind them
  // is left out. Searching for both as one string proves that nothing comes between "HEY" and the
  // request.
  EXPECT_NE(rig.t->line->Sent().find("HEY" + HexHeader(kZrpos, 0).substr(0, 18)), std::string::npos);
}

TEST(ZmodemRig, NameAlreadyThereInTheBatchIsSkipped) {
  Rig rig;
  const std::string first = Bytes(200, 21);
  rig.Offer("SAME.TXT", first.size());
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(first, 'k') + BinaryHeader(kZeof, 200));
  // In upper case this is the name of the first file. The length differs, 300 against 200, and the
  // offer is skipped all the same, leaving the first file as it was.
  rig.Offer("same.txt", 300);
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  EXPECT_TRUE(rig.File("SAME.TXT") == first);
  EXPECT_TRUE(rig.progress.Saw("File is already complete"));
  EXPECT_EQ(rig.Types(), (std::vector<int>{kZrinit, kZrpos, kZack, kZrinit, kZskip, kZfin}));
}

TEST(ZmodemRig, FileWithoutATimeKeepsTheTimeItWasWritten) {
  Rig rig;
  // Built by hand because Offer puts kModified into every offer; here the information stops after
  // the length.
  rig.Send(FileOffer(std::string("NOW.TXT") + '\0' + "2" + '\0'));
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket("hi", 'k') + BinaryHeader(kZeof, 2));
  rig.Finish(1000);

  EXPECT_TRUE(rig.Receive());
  struct stat st;
  ASSERT_EQ(::stat((rig.target / "NOW.TXT").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 1500000000);  // not 1970: the file system's time of writing
}

struct FullDiskCase {
  const char* title;
  size_t length;        // of the second file
  uint64_t space_left;  // for it, once the first is written
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.title; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// The file that did not fit is gone, the one before it stays, and the sender is told.
TEST_P(FullDisk, EndsTheTransferWithADiskWriteError) {
  const FullDiskCase& c = GetParam();
  Rig rig;
  const std::string first = Bytes(1000, 22), second = Bytes(c.length, 23);
  // Shared with the door's files, so that the test can take away space while the transfer is
  // running.
  auto faults = std::make_shared<DiskFaults>();
  rig.t->door.host.files->SetDiskFaults(faults);
  rig.Offer("FIRST.BIN", first.size());
  rig.Send(BinaryHeader(kZdata, 0) + Subpacket(first, 'k') + BinaryHeader(kZeof, 1000));
  rig.Offer("SECOND.BIN", second.size());
  rig.Send(BinaryHeader(kZdata, 0));
  for (size_t at = 0; at < second.size(); at += 8192) {
    // Each subpacket holds at most 8192 bytes, the receiver's limit. Only the last one asks for an
    // answer: 600 * 1024 bytes make 75 subpackets, 74 with "i" and one with "k"; 3000 bytes make a
    // single "k".
    rig.Send(Subpacket(second.substr(at, 8192), at + 8192 < second.size() ? 'i' : 'k'));
  }
  rig.Send(BinaryHeader(kZeof, static_cast<uint32_t>(second.size())));
  // Runs each time a position is shown and does nothing until the second file has been named, so
  // the first is written without a limit. Taking the minimum lets the space only shrink: a later
  // call cannot give any back.
  rig.progress.on_position = [&](uint32_t) {
    if (rig.progress.names.back() == "SECOND.BIN") faults->space_left = std::min(faults->space_left, c.space_left);
  };

  EXPECT_FALSE(rig.Receive());
  EXPECT_TRUE(rig.progress.Saw("Disk write error"));
  EXPECT_TRUE(rig.Cancelled());
  EXPECT_EQ(rig.Names(), std::vector<std::string>{"FIRST.BIN"});
  EXPECT_TRUE(rig.File("FIRST.BIN") == first);
}

INSTANTIATE_TEST_SUITE_P(ZmodemRig, FullDisk,
                         ::testing::Values(FullDiskCase{"InTheMiddle", 600 * 1024, 100 * 1024},
                                           FullDiskCase{"AtTheLastBlock", 3000, 1000}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(ZmodemRig, NobodySendingEndsAfterTenWaits) {
  Rig rig;
  EXPECT_FALSE(rig.Receive());
  // The parentheses matter: this is ten times kZrinit, while braces would make a list of two
  // numbers. One ZRINIT goes out for each wait, and no other header follows.
  EXPECT_EQ(rig.Types(), std::vector<int>(10, kZrinit));
  EXPECT_TRUE(rig.progress.Saw("Waiting 4 File...#01"));
  EXPECT_TRUE(rig.progress.Saw("Waiting 4 File...#10"));
  EXPECT_EQ(rig.progress.statuses.back(), "Timeout");
  EXPECT_TRUE(rig.Cancelled());
}

TEST(ZmodemRig, NoLineToOpen) {
  TestDoorOptions options;
  // Without a remote caller there is no line, so the transfer fails before the first ZRINIT and
  // sends no cancel either.
  options.remote = false;
  Rig rig(options);
  EXPECT_FALSE(rig.Receive());
  EXPECT_TRUE(rig.progress.line_unavailable);
  EXPECT_TRUE(rig.t->line->Sent().empty());
}

}  // namespace
}  // namespace veluna::zmodem_test
