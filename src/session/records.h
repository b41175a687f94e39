/*
 * Gives typed access to fixed positions inside raw record buffers, so a record can be loaded,
 * changed and stored without a parsing or building step. Every record class derives from one
 * template that owns the bytes and adds accessors but no data of its own. Getters decode from the
 * buffer on each call and setters encode straight into it, so there is no cached value to go
 * stale. Records nested in the exit information come out as copies, and a changed copy counts only
 * once it is put back. Indexes are not checked here; callers must keep to the ranges given.
 */
#pragma once
// The BBS's record files as byte images of their exact size. Accessors read and write single
// fields in place; every byte no accessor names is carried unchanged from read to write.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/byte_image.h"

namespace veluna {

// N is the record's length in bytes. Without virtual methods or a second data member the object
// has no padding, which the size checks at the end rely on. Record types of equal length share one
// base: SysInfoRecord and FileAreaRecord are both RecordImage<168>, so the compiler accepts a
// comparison between them.
template <size_t N>
struct RecordImage {
  // Usable without an object: WriteExitInfo takes its write length from it, and CopyOut uses it as
  // the number of bytes to take.
  static constexpr size_t kSize = N;
  // The empty braces zero the buffer, so a new record starts with its numbers 0 and its flags off
  // rather than with leftover memory.
  std::array<uint8_t, N> bytes{};

  // A view into this record, not a copy: writing through it changes the record, and it must not be
  // used after the record is gone.
  Bytes Span() { return bytes; }
  ConstBytes Span() const { return bytes; }
  // Valid for kSize bytes, with no terminator after them, so the length has to travel with the
  // pointer.
  uint8_t* Data() { return bytes.data(); }
  const uint8_t* Data() const { return bytes.data(); }
  // Also wipes the bytes no accessor names. On a record read from a file that content is lost, so
  // this suits building a record from nothing, not resetting a few fields.
  void Clear() { bytes.fill(0); }
  // Compares the whole buffer, unnamed bytes included, so two records whose accessors all agree
  // can still be unequal.
  bool operator==(const RecordImage&) const = default;
};

// CONFIG.RA, as far as the door reads it (the first 6331 bytes of the file).
class ConfigRecord : public RecordImage<6331> {
 public:
  // Counts characters. A text's slot is one byte longer than its maximum: TextPath at 812 takes 61
  // bytes, and AttachPath follows at 873.
  static constexpr size_t kPathMax = 60;

  uint16_t Version() const { return GetU16(bytes, 0); }
  void SetVersion(uint16_t v) { SetU16(bytes, 0, v); }
  // Page hours for a weekday, 0 = Sunday, as "HH:MM".
  std::string PageStart(int day) const { return GetText(bytes, 595 + 6 * day, 5); }
  // Each day has a slot of 6 bytes for 5 characters, so Wednesday (3) starts at 595 + 18 = 613.
  // Saturday's slot ends at 636, and a day of 7 would land on 637, which is Sunday's PageEnd.
  void SetPageStart(int day, std::string_view t) { SetText(bytes, 595 + 6 * day, 5, t); }
  std::string PageEnd(int day) const { return GetText(bytes, 637 + 6 * day, 5); }
  void SetPageEnd(int day, std::string_view t) { SetText(bytes, 637 + 6 * day, 5, t); }
  std::string TextPath() const { return GetText(bytes, 812, kPathMax); }
  void SetTextPath(std::string_view t) { SetText(bytes, 812, kPathMax, t); }
  std::string AttachPath() const { return GetText(bytes, 873, kPathMax); }
  void SetAttachPath(std::string_view t) { SetText(bytes, 873, kPathMax, t); }
  std::string MessageBasePath() const { return GetText(bytes, 995, kPathMax); }
  void SetMessageBasePath(std::string_view t) { SetText(bytes, 995, kPathMax, t); }
  std::string ExternalEditor() const { return GetText(bytes, 1117, kPathMax); }
  void SetExternalEditor(std::string_view t) { SetText(bytes, 1117, kPathMax, t); }
  // Ten network addresses of 8 bytes each (zone, net, node, point as 16-bit words).
  Bytes Address(int i) { return Span().subspan(1178 + 8 * i, 8); }
  // Address 0 starts at 1178 and address 9 at 1250, so the table ends right before the BBS name at
  // 1258. Both forms return a view into the record; the non-const one lets the caller change the
  // address in place.
  ConstBytes Address(int i) const { return Span().subspan(1178 + 8 * i, 8); }
  std::string BbsName() const { return GetText(bytes, 1258, 30); }
  void SetBbsName(std::string_view t) { SetText(bytes, 1258, 30, t); }
  std::string SysopName() const { return GetText(bytes, 1374, 35); }
  void SetSysopName(std::string_view t) { SetText(bytes, 1374, 35, t); }
  // "*N" in the name stands for the node number.
  std::string LogFileName() const { return GetText(bytes, 1410, kPathMax); }
  void SetLogFileName(std::string_view t) { SetText(bytes, 1410, kPathMax, t); }
  // In seconds. FossilInit turns a value other than 0 into the line's write bound in milliseconds,
  // 300 becoming 300000, and sets no bound for 0.
  uint16_t InactivityTimeout() const { return GetU16(bytes, 1479); }
  void SetInactivityTimeout(uint16_t v) { SetU16(bytes, 1479, v); }
  uint16_t MaxPages() const { return GetU16(bytes, 1485); }
  void SetMaxPages(uint16_t v) { SetU16(bytes, 1485, v); }
  uint16_t PageLength() const { return GetU16(bytes, 1487); }
  void SetPageLength(uint16_t v) { SetU16(bytes, 1487, v); }
  // Any byte other than 0 reads as true, while the setter stores exactly 1 or 0. Writing back the
  // value just read can therefore change the byte, for instance from 255 to 1. The other on/off
  // fields that take a whole byte behave the same way.
  bool FreezeChatTime() const { return bytes[1498] != 0; }
  void SetFreezeChatTime(bool on) { bytes[1498] = on; }
  uint8_t DefaultColour() const { return bytes[1522]; }
  void SetDefaultColour(uint8_t v) { bytes[1522] = v; }
  uint8_t StatusNormalForeground() const { return bytes[1524]; }
  void SetStatusNormalForeground(uint8_t v) { bytes[1524] = v; }
  uint8_t StatusNormalBackground() const { return bytes[1525]; }
  void SetStatusNormalBackground(uint8_t v) { bytes[1525] = v; }
  uint8_t StatusHighlightForeground() const { return bytes[1528]; }
  void SetStatusHighlightForeground(uint8_t v) { bytes[1528] = v; }
  uint8_t StatusHighlightBackground() const { return bytes[1529]; }
  void SetStatusHighlightBackground(uint8_t v) { bytes[1529] = v; }
  // Not 0: log lines carry only the time ("> HH:MM:SS  message").
  bool ShortLogStyle() const { return bytes[1547] != 0; }
  void SetShortLogStyle(bool on) { bytes[1547] = on; }
  // Command lines of the sysop's Alt-F1 .. Alt-F10 keys, n = 1..10.
  std::string SysopCommand(int n) const { return GetText(bytes, 1552 + 61 * (n - 1), 60); }
  // Counts from 1, unlike the other indexes in this class, hence the n - 1. Command 1 starts at
  // 1552 and command 10 at 2101, whose slot ends right before AskPageReason at 2162. An n of 0
  // would give 1491 and run over the single-byte settings above.
  void SetSysopCommand(int n, std::string_view t) { SetText(bytes, 1552 + 61 * (n - 1), 60, t); }
  bool AskPageReason() const { return bytes[2162] != 0; }
  void SetAskPageReason(bool on) { bytes[2162] = on; }
  // Built-in protocols 0..5 (Xmodem, Xmodem/1K, Xmodem/1K-g, Ymodem, Ymodem-g, Zmodem):
  // 1 always available, 2 on error-free connections only.
  uint8_t ProtocolAvailability(int i) const { return bytes[2281 + i]; }
  void SetProtocolAvailability(int i, uint8_t v) { bytes[2281 + i] = v; }
  std::string ExternalChat() const { return GetText(bytes, 2822, 60); }
  void SetExternalChat(std::string_view t) { SetText(bytes, 2822, 60, t); }
  std::string SemaphorePath() const { return GetText(bytes, 3027, kPathMax); }
  void SetSemaphorePath(std::string_view t) { SetText(bytes, 3027, kPathMax, t); }
};

// SYSINFO.BBS.
class SysInfoRecord : public RecordImage<168> {
 public:
  // The accessors cover the first 40 bytes. The remaining 128 pass through untouched, also when
  // this record is copied out of the exit information and back.
  uint32_t TotalCalls() const { return GetU32(bytes, 0); }
  void SetTotalCalls(uint32_t v) { SetU32(bytes, 0, v); }
  std::string LastCaller() const { return GetText(bytes, 4, 35); }
  void SetLastCaller(std::string_view t) { SetText(bytes, 4, 35, t); }
};

// A USERS.BBS record; also the caller's record inside EXITINFO.BBS.
class UserRecord : public RecordImage<1016> {
 public:
  // WriteExitInfo compares this text with "Sysop" and writes nothing back on a match, so the name
  // decides whether the session's changes reach the file.
  std::string Name() const { return GetText(bytes, 0, 35); }
  void SetName(std::string_view t) { SetText(bytes, 0, 35, t); }
  std::string City() const { return GetText(bytes, 36, 25); }
  void SetCity(std::string_view t) { SetText(bytes, 36, 25, t); }
  std::string Organisation() const { return GetText(bytes, 62, 50); }
  void SetOrganisation(std::string_view t) { SetText(bytes, 62, 50, t); }
  // Address lines 0..2.
  std::string AddressLine(int i) const { return GetText(bytes, 113 + 51 * i, 50); }
  // The lines start at 113, 164 and 215, each 51 bytes apart for 50 characters. An index of 3
  // would be 266, the caller's handle.
  void SetAddressLine(int i, std::string_view t) { SetText(bytes, 113 + 51 * i, 50, t); }
  std::string Handle() const { return GetText(bytes, 266, 35); }
  void SetHandle(std::string_view t) { SetText(bytes, 266, 35, t); }
  std::string Comment() const { return GetText(bytes, 302, 80); }
  void SetComment(std::string_view t) { SetText(bytes, 302, 80, t); }
  uint32_t PasswordCrc() const { return GetU32(bytes, 383); }
  void SetPasswordCrc(uint32_t v) { SetU32(bytes, 383, v); }
  std::string DataPhone() const { return GetText(bytes, 387, 15); }
  void SetDataPhone(std::string_view t) { SetText(bytes, 387, 15, t); }
  std::string VoicePhone() const { return GetText(bytes, 403, 15); }
  void SetVoicePhone(std::string_view t) { SetText(bytes, 403, 15, t); }
  std::string LastTime() const { return GetText(bytes, 419, 5); }
  void SetLastTime(std::string_view t) { SetText(bytes, 419, 5, t); }
  std::string LastDate() const { return GetText(bytes, 425, 8); }
  void SetLastDate(std::string_view t) { SetText(bytes, 425, 8, t); }
  // Bit 0 deleted, 1 clear screen, 2 page pausing, 3 ANSI, 4 no kill, 5 transfer priority,
  // 6 full-screen editor, 7 quiet mode.
  uint8_t Attribute() const { return bytes[434]; }
  // Replaces all eight bits. To change one, read the byte, alter the bit and write the result
  // back: ANSI is switched on with Attribute() | 0x08.
  void SetAttribute(uint8_t v) { bytes[434] = v; }
  // Bit 0 hot keys, 1 AVATAR, 2 full-screen viewer, 3 hidden, 4 page priority,
  // 5 no new echomail, 6 guest, 7 post bill.
  uint8_t Attribute2() const { return bytes[435]; }
  void SetAttribute2(uint8_t v) { bytes[435] = v; }
  // Flag sets A..D (0..3), flag 1 in bit 0.
  uint8_t Flags(int set) const { return bytes[436 + set]; }
  void SetFlags(int set, uint8_t v) { bytes[436 + set] = v; }
  // The four flag sets as one value, set A in the low byte.
  uint32_t AllFlags() const { return GetU32(bytes, 436); }
  // Covers the same four bytes as Flags, so a write through one shows in the other. Flag 1 of set
  // B is bit 0 of byte 437, which is bit 8 of this value, or 256.
  void SetAllFlags(uint32_t v) { SetU32(bytes, 436, v); }
  uint32_t Credit() const { return GetU32(bytes, 440); }
  void SetCredit(uint32_t v) { SetU32(bytes, 440, v); }
  uint32_t PendingCredit() const { return GetU32(bytes, 444); }
  void SetPendingCredit(uint32_t v) { SetU32(bytes, 444, v); }
  uint16_t MessagesPosted() const { return GetU16(bytes, 448); }
  void SetMessagesPosted(uint16_t v) { SetU16(bytes, 448, v); }
  uint16_t Security() const { return GetU16(bytes, 450); }
  void SetSecurity(uint16_t v) { SetU16(bytes, 450, v); }
  uint32_t LastRead() const { return GetU32(bytes, 452); }
  void SetLastRead(uint32_t v) { SetU32(bytes, 452, v); }
  uint32_t Calls() const { return GetU32(bytes, 456); }
  void SetCalls(uint32_t v) { SetU32(bytes, 456, v); }
  uint32_t Uploads() const { return GetU32(bytes, 460); }
  void SetUploads(uint32_t v) { SetU32(bytes, 460, v); }
  uint32_t Downloads() const { return GetU32(bytes, 464); }
  void SetDownloads(uint32_t v) { SetU32(bytes, 464, v); }
  uint32_t UploadsKb() const { return GetU32(bytes, 468); }
  void SetUploadsKb(uint32_t v) { SetU32(bytes, 468, v); }
  uint32_t DownloadsKb() const { return GetU32(bytes, 472); }
  void SetDownloadsKb(uint32_t v) { SetU32(bytes, 472, v); }
  uint32_t TodayKb() const { return GetU32(bytes, 476); }
  void SetTodayKb(uint32_t v) { SetU32(bytes, 476, v); }
  // Signed because WriteExitInfo subtracts the time adjustment from it and the result may drop
  // below zero: 10 minutes used and 15 granted give -5. The casts keep the bit pattern, so -5 is
  // stored as 65531 and reads back as -5.
  int16_t MinutesUsedToday() const { return static_cast<int16_t>(GetU16(bytes, 480)); }
  void SetMinutesUsedToday(int16_t v) { SetU16(bytes, 480, static_cast<uint16_t>(v)); }
  uint16_t ScreenLength() const { return GetU16(bytes, 482); }
  void SetScreenLength(uint16_t v) { SetU16(bytes, 482, v); }
  uint8_t PasswordChangeCalls() const { return bytes[484]; }
  void SetPasswordChangeCalls(uint8_t v) { bytes[484] = v; }
  uint16_t Group() const { return GetU16(bytes, 485); }
  void SetGroup(uint16_t v) { SetU16(bytes, 485, v); }
  // Bytes 487 to 886, between the group and this field, have no accessor and keep what was read.
  // The three dates from here on are 9 bytes apart for 8 characters each.
  std::string FirstDate() const { return GetText(bytes, 887, 8); }
  void SetFirstDate(std::string_view t) { SetText(bytes, 887, 8, t); }
  std::string BirthDate() const { return GetText(bytes, 896, 8); }
  void SetBirthDate(std::string_view t) { SetText(bytes, 896, 8, t); }
  std::string SubscriptionDate() const { return GetText(bytes, 905, 8); }
  void SetSubscriptionDate(std::string_view t) { SetText(bytes, 905, 8, t); }
  // Counts from 1 when used to find a LANGUAGE.RA record: language 1 is record 0 there, and 0
  // matches no record.
  uint8_t Language() const { return bytes[915]; }
  void SetLanguage(uint8_t v) { bytes[915] = v; }
  uint8_t DateFormat() const { return bytes[916]; }
  void SetDateFormat(uint8_t v) { bytes[916] = v; }
  std::string ForwardTo() const { return GetText(bytes, 917, 35); }
  void SetForwardTo(std::string_view t) { SetText(bytes, 917, 35, t); }
  // Many fields lie at odd offsets, such as this 16-bit one at 953. Going through the byte helpers
  // avoids reading an unaligned number through a cast pointer.
  uint16_t MessageArea() const { return GetU16(bytes, 953); }
  void SetMessageArea(uint16_t v) { SetU16(bytes, 953, v); }
  uint16_t FileArea() const { return GetU16(bytes, 955); }
  void SetFileArea(uint16_t v) { SetU16(bytes, 955, v); }
  uint8_t DefaultProtocol() const { return bytes[957]; }
  void SetDefaultProtocol(uint8_t v) { bytes[957] = v; }
  uint16_t FileGroup() const { return GetU16(bytes, 958); }
  void SetFileGroup(uint16_t v) { SetU16(bytes, 958, v); }
  uint8_t BirthDateCheckCalls() const { return bytes[960]; }
  void SetBirthDateCheckCalls(uint8_t v) { bytes[960] = v; }
  // 0 unknown, 1 male, 2 female.
  uint8_t Sex() const { return bytes[961]; }
  void SetSex(uint8_t v) { bytes[961] = v; }
  uint16_t MessageGroup() const { return GetU16(bytes, 966); }
  void SetMessageGroup(uint16_t v) { SetU16(bytes, 966, v); }

  // These four read single bits of the two attribute bytes: ANSI is mask 0x08 of Attribute, the
  // others are 0x02, 0x08 and 0x10 of Attribute2. They have no setters; change them through
  // SetAttribute and SetAttribute2.
  bool Ansi() const { return GetBit(bytes, 434, 3); }
  bool Avatar() const { return GetBit(bytes, 435, 1); }
  bool Hidden() const { return GetBit(bytes, 435, 3); }
  bool PagePriority() const { return GetBit(bytes, 435, 4); }
};

// EXITINFO.BBS: the caller's state as the BBS hands it to the door and takes it back.
class ExitInfoRecord : public RecordImage<2363> {
 public:
  // The nested system record fills bytes 2 to 169 and the user record 241 to 1256. The bytes
  // between them belong to neither and are not touched by SetSysInfo or SetUser.
  static constexpr size_t kSysInfoOffset = 2;
  static constexpr size_t kUserOffset = 241;

  uint16_t Speed() const { return GetU16(bytes, 0); }
  // The field has 16 bits, so 57600 fits but nothing above 65535 does.
  void SetSpeed(uint16_t v) { SetU16(bytes, 0, v); }
  SysInfoRecord SysInfo() const { return CopyOut<SysInfoRecord>(kSysInfoOffset); }
  void SetSysInfo(const SysInfoRecord& r) { CopyIn(r, kSysInfoOffset); }
  // Returns a copy. Changing it leaves this image as it was until SetUser puts it back.
  UserRecord User() const { return CopyOut<UserRecord>(kUserOffset); }
  // WriteExitInfo calls this with the session's own user record just before writing; without that
  // step the file would get the user bytes the image held before.
  void SetUser(const UserRecord& r) { CopyIn(r, kUserOffset); }
  std::string LoginTime() const { return GetText(bytes, 1278, 5); }
  void SetLoginTime(std::string_view t) { SetText(bytes, 1278, 5, t); }
  // Moves opposite to the user's MinutesUsedToday: when WriteExitInfo applies a grant of 15
  // minutes, a limit of 60 becomes 75 and 20 minutes used become 5.
  uint16_t TimeLimit() const { return GetU16(bytes, 1293); }
  void SetTimeLimit(uint16_t v) { SetU16(bytes, 1293, v); }
  uint16_t UserRecordNumber() const { return GetU16(bytes, 1299); }
  void SetUserRecordNumber(uint16_t v) { SetU16(bytes, 1299, v); }
  uint16_t PagesMade() const { return GetU16(bytes, 1303); }
  void SetPagesMade(uint16_t v) { SetU16(bytes, 1303, v); }
  uint16_t DownloadLimit() const { return GetU16(bytes, 1305); }
  void SetDownloadLimit(uint16_t v) { SetU16(bytes, 1305, v); }
  bool WantsChat() const { return bytes[1317] != 0; }
  void SetWantsChat(bool on) { bytes[1317] = on; }
  bool ErrorFree() const { return bytes[1971] != 0; }
  void SetErrorFree(bool on) { bytes[1971] = on; }
  bool SysopNext() const { return bytes[1972] != 0; }
  void SetSysopNext(bool on) { bytes[1972] = on; }
  bool Emsi() const { return bytes[1973] != 0; }
  void SetEmsi(bool on) { bytes[1973] = on; }
  // The two EMSI texts the status area shows.
  std::string EmsiText1() const { return GetText(bytes, 2097, 40); }
  void SetEmsiText1(std::string_view t) { SetText(bytes, 2097, 40, t); }
  std::string EmsiText2() const { return GetText(bytes, 2138, 40); }
  void SetEmsiText2(std::string_view t) { SetText(bytes, 2138, 40, t); }
  // The slot is 81 bytes long and ends at 2262, directly before the status page byte at 2263, so
  // the maximum of 80 cannot grow without overwriting it.
  std::string PageReason() const { return GetText(bytes, 2182, 80); }
  void SetPageReason(std::string_view t) { SetText(bytes, 2182, 80, t); }
  // 1..9 the status area page shown, 10 the area off.
  uint8_t StatusPage() const { return bytes[2263]; }
  void SetStatusPage(uint8_t v) { bytes[2263] = v; }
  bool Rip() const { return bytes[2276] != 0; }
  void SetRip(bool on) { bytes[2276] = on; }

 private:
  // R can be any type with a kSize and a bytes array, which every record class inherits from
  // RecordImage.
  template <typename R>
  R CopyOut(size_t off) const {
    R r;
    // No bounds check is made, so off + R::kSize must not exceed this record's size. The user
    // record, the further of the two in use, ends at 241 + 1016 = 1257 of 2363.
    std::copy_n(bytes.begin() + off, R::kSize, r.bytes.begin());
    return r;
  }
  template <typename R>
  void CopyIn(const R& r, size_t off) {
    // Overwrites the nested record's full length, including bytes without accessors, so r should
    // start as a copy taken from this image if those are to survive.
    std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + off);
  }
};

// USERON.BBS: one record per node, node n in record n - 1.
class UserOnRecord : public RecordImage<214> {
 public:
  std::string Name() const { return GetText(bytes, 0, 35); }
  void SetName(std::string_view t) { SetText(bytes, 0, 35, t); }
  std::string Handle() const { return GetText(bytes, 36, 35); }
  void SetHandle(std::string_view t) { SetText(bytes, 36, 35, t); }
  // The node number is stored in the record as well as implied by its position: node 3 is record
  // 2, which begins at byte 2 * 214 = 428.
  uint8_t Node() const { return bytes[72]; }
  void SetNode(uint8_t v) { bytes[72] = v; }
  uint16_t Speed() const { return GetU16(bytes, 73); }
  void SetSpeed(uint16_t v) { SetU16(bytes, 73, v); }
  std::string City() const { return GetText(bytes, 75, 25); }
  void SetCity(std::string_view t) { SetText(bytes, 75, 25, t); }
  uint8_t Status() const { return bytes[101]; }
  void SetStatus(uint8_t v) { bytes[101] = v; }
  // Bit 0 hidden, bit 1 wants chat.
  uint8_t Attribute() const { return bytes[102]; }
  // The bits differ from those in UserRecord: hidden is bit 0 here but bit 3 of Attribute2 there,
  // so the byte cannot be copied across.
  void SetAttribute(uint8_t v) { bytes[102] = v; }
  std::string Activity() const { return GetText(bytes, 103, 10); }
  void SetActivity(std::string_view t) { SetText(bytes, 103, 10, t); }
  // The last two bytes of the record. Bytes 114 to 211, between the activity text and this count,
  // have no accessor.
  uint16_t Calls() const { return GetU16(bytes, 212); }
  void SetCalls(uint16_t v) { SetU16(bytes, 212, v); }
};

// LIMITS.RA: one record per security level.
class LimitsRecord : public RecordImage<80> {
 public:
  // Speeds with a download limit column of their own; 0 is the local column.
  static constexpr std::array<uint32_t, 18> kSpeeds = {
      0, 300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200,
      21600, 24000, 26400, 28800, 38400, 57600, 64000};

  uint16_t Security() const { return GetU16(bytes, 0); }
  void SetSecurity(uint16_t v) { SetU16(bytes, 0, v); }
  uint16_t DailyTime() const { return GetU16(bytes, 2); }
  void SetDailyTime(uint16_t v) { SetU16(bytes, 2, v); }
  // Daily download limit in kilobytes for one of kSpeeds; false for a speed without a column.
  bool HasColumn(uint32_t speed) const { return ColumnOffset(speed) != 0; }
  // Ask HasColumn first. For a speed without a column, such as 110, the offset is 0, so this would
  // return the security level and the setter would overwrite it.
  uint16_t DownloadLimit(uint32_t speed) const { return GetU16(bytes, ColumnOffset(speed)); }
  void SetDownloadLimit(uint32_t speed, uint16_t v) { SetU16(bytes, ColumnOffset(speed), v); }
  // This word and the next follow the local column at 26 and are not speed columns; those resume
  // at 38 with 21600.
  uint16_t Word28() const { return GetU16(bytes, 28); }
  void SetWord28(uint16_t v) { SetU16(bytes, 28, v); }
  uint16_t Word30() const { return GetU16(bytes, 30); }
  void SetWord30(uint16_t v) { SetU16(bytes, 30, v); }

  // Byte offset of a speed's column; 0 (the security level) for a speed without one.
  static constexpr size_t ColumnOffset(uint32_t speed) {
    // The offsets do not follow the order of kSpeeds: 38400 is at 24 and the local column at 26,
    // ahead of 21600 at 38. They therefore cannot be computed from a position in that list, and a
    // speed added there needs its own case here, or HasColumn denies it.
    switch (speed) {
      case 300: return 4;
      case 1200: return 6;
      case 2400: return 8;
      case 4800: return 10;
      case 7200: return 12;
      case 9600: return 14;
      case 12000: return 16;
      case 14400: return 18;
      case 16800: return 20;
      case 19200: return 22;
      case 38400: return 24;
      // Speed 0 is a real column, so HasColumn(0) is true; it is a returned offset of 0, not a
      // speed of 0, that means no column.
      case 0: return 26;
      case 21600: return 38;
      case 24000: return 40;
      case 26400: return 42;
      case 28800: return 44;
      case 57600: return 46;
      case 64000: return 48;
      default: return 0;
    }
  }
};

// LANGUAGE.RA: record language - 1.
class LanguageRecord : public RecordImage<466> {
 public:
  // The slot ends at byte 20 and the text file starts at 22, so the second offset cannot be worked
  // out from the first.
  std::string Name() const { return GetText(bytes, 0, 20); }
  void SetName(std::string_view t) { SetText(bytes, 0, 20, t); }
  std::string TextFile() const { return GetText(bytes, 22, 60); }
  void SetTextFile(std::string_view t) { SetText(bytes, 22, 60, t); }
};

// MODEM.RA.
class ModemRecord : public RecordImage<1159> {
 public:
  // 1 = COM1; 0 = none given.
  uint8_t Port() const { return bytes[0]; }
  void SetPort(uint8_t v) { bytes[0] = v; }
  // 32 bits wide, unlike the 16-bit Speed of ExitInfoRecord, so 115200 fits here.
  uint32_t MaxSpeed() const { return GetU32(bytes, 6); }
  void SetMaxSpeed(uint32_t v) { SetU32(bytes, 6, v); }
};

// EVENTS.RA: 20 records.
class EventRecord : public RecordImage<19> {
 public:
  // With 19 bytes per record, a full set takes 380 bytes.
  static constexpr int kCount = 20;
  static constexpr uint8_t kActive = 1;
  static constexpr uint8_t kNone = 2;  // the door's own "no next event" marker

  uint8_t Status() const { return bytes[0]; }
  void SetStatus(uint8_t v) { bytes[0] = v; }
  std::string StartTime() const { return GetText(bytes, 1, 5); }
  void SetStartTime(std::string_view t) { SetText(bytes, 1, 5, t); }
  // The byte the status area shows with the event.
  uint8_t ErrorLevel() const { return bytes[7]; }
  void SetErrorLevel(uint8_t v) { bytes[7] = v; }
  // Bit 0 Sunday .. bit 6 Saturday.
  uint8_t Days() const { return bytes[8]; }
  // Uses the same weekday numbers as the page hours: Wednesday is day 3, tested with 1 << 3 = 8,
  // and an event for the whole week has 127.
  void SetDays(uint8_t v) { bytes[8] = v; }
};

// PROTOCOL.RA: external transfer protocols.
class ProtocolRecord : public RecordImage<550> {
 public:
  // With 550 bytes per record, a full set takes 8250 bytes.
  static constexpr int kCount = 15;

  std::string Name() const { return GetText(bytes, 0, 15); }
  void SetName(std::string_view t) { SetText(bytes, 0, 15, t); }
  uint8_t Key() const { return bytes[16]; }
  void SetKey(uint8_t v) { bytes[16] = v; }
  // 1 available.
  uint8_t Attribute() const { return bytes[19]; }
  void SetAttribute(uint8_t v) { bytes[19] = v; }
};

// MESSAGES.RA: one message area.
class MessageAreaRecord : public RecordImage<224> {
 public:
  uint16_t AreaNum() const { return GetU16(bytes, 0); }
  void SetAreaNum(uint16_t v) { SetU16(bytes, 0, v); }
  std::string Name() const { return GetText(bytes, 4, 40); }
  void SetName(std::string_view t) { SetText(bytes, 4, 40, t); }
  // 0 local, 1 netmail, 2 echomail.
  uint8_t Typ() const { return bytes[45]; }
  void SetTyp(uint8_t v) { bytes[45] = v; }
  // 1 private messages only, 3 read-only.
  uint8_t MsgKinds() const { return bytes[46]; }
  void SetMsgKinds(uint8_t v) { bytes[46] = v; }
  // Bit 2 file attaches, 3 aliases, 5 force handle, 7 JAM area.
  uint8_t Attribute() const { return bytes[47]; }
  // As masks, file attaches are 0x04, aliases 0x08, force handle 0x20 and a JAM area 0x80.
  void SetAttribute(uint8_t v) { bytes[47] = v; }
  uint16_t WriteSecurity() const { return GetU16(bytes, 62); }
  void SetWriteSecurity(uint16_t v) { SetU16(bytes, 62, v); }
  // Read with the same helper as UserRecord::AllFlags, so the field's first byte lands in the same
  // bits of the value as the caller's set A.
  uint32_t WriteFlags() const { return GetU32(bytes, 64); }
  void SetWriteFlags(uint32_t v) { SetU32(bytes, 64, v); }
  uint32_t WriteNotFlags() const { return GetU32(bytes, 68); }
  void SetWriteNotFlags(uint32_t v) { SetU32(bytes, 68, v); }
  uint16_t SysopSecurity() const { return GetU16(bytes, 72); }
  void SetSysopSecurity(uint16_t v) { SetU16(bytes, 72, v); }
  uint32_t SysopFlags() const { return GetU32(bytes, 74); }
  void SetSysopFlags(uint32_t v) { SetU32(bytes, 74, v); }
  uint32_t SysopNotFlags() const { return GetU32(bytes, 78); }
  void SetSysopNotFlags(uint32_t v) { SetU32(bytes, 78, v); }
  uint8_t AkaAddress() const { return bytes[143]; }
  void SetAkaAddress(uint8_t v) { bytes[143] = v; }
  std::string JamBase() const { return GetText(bytes, 145, 60); }
  void SetJamBase(std::string_view t) { SetText(bytes, 145, 60, t); }
};

// USERSIDX.BBS: record r belongs to record r of USERS.BBS.
class UserIndexRecord : public RecordImage<8> {
 public:
  // The two checksums fill the record, and nothing here computes them: whoever changes a name or
  // handle has to store the matching value. Record 5 is at byte 40 of this file and belongs to
  // byte 5080 of USERS.BBS.
  uint32_t NameCrc() const { return GetU32(bytes, 0); }
  void SetNameCrc(uint32_t v) { SetU32(bytes, 0, v); }
  uint32_t HandleCrc() const { return GetU32(bytes, 4); }
  void SetHandleCrc(uint32_t v) { SetU32(bytes, 4, v); }
};

// FGROUPS.RA and MGROUPS.RA: one file or message group.
class GroupRecord : public RecordImage<153> {
 public:
  // The name starts at 2 here but at 4 in FileAreaRecord and MessageAreaRecord, so the accessors
  // are not interchangeable.
  std::string Name() const { return GetText(bytes, 2, 40); }
  void SetName(std::string_view t) { SetText(bytes, 2, 40, t); }
};

// FILES.RA: one file area.
class FileAreaRecord : public RecordImage<168> {
 public:
  std::string Name() const { return GetText(bytes, 4, 40); }
  void SetName(std::string_view t) { SetText(bytes, 4, 40, t); }
};

// These fail the build when a data member, a virtual method or a wrong length changes an object's
// size. They do not check the field offsets, so a mistyped offset still compiles.
static_assert(sizeof(ConfigRecord) == 6331);
static_assert(sizeof(SysInfoRecord) == 168);
static_assert(sizeof(UserRecord) == 1016);
static_assert(sizeof(ExitInfoRecord) == 2363);
static_assert(sizeof(UserOnRecord) == 214);
static_assert(sizeof(LimitsRecord) == 80);
static_assert(sizeof(LanguageRecord) == 466);
static_assert(sizeof(ModemRecord) == 1159);
static_assert(sizeof(EventRecord) == 19);
static_assert(sizeof(ProtocolRecord) == 550);
static_assert(sizeof(MessageAreaRecord) == 224);
static_assert(sizeof(UserIndexRecord) == 8);
static_assert(sizeof(GroupRecord) == 153);
static_assert(sizeof(FileAreaRecord) == 168);

}  // namespace veluna
