#pragma once
// The Hudson message base: MSGINFO.BBS, MSGIDX.BBS, MSGTOIDX.BBS, MSGHDR.BBS and MSGTXT.BBS in
// one directory, shared by up to 200 boards. The door appends one message to one board.
#include <array>
#include <cstdint>
#include <string>

#include "message/message_base.h"
#include "session/records.h"
#include "support/date_time.h"
#include "support/file_access.h"

namespace veluna {

constexpr size_t kHudsonBlockSize = 256;       // a length byte and up to 255 characters
constexpr size_t kHudsonBlockText = 255;
constexpr size_t kHudsonMaxBlocks = 16;         // 4080 characters per message
constexpr uint32_t kHudsonMaxTextBlocks = 65344;  // more blocks in MSGTXT.BBS: the base is full
constexpr uint16_t kHudsonBoards = 200;

// MSGHDR.BBS record.
class HudsonHeader : public RecordImage<187> {
 public:
  void SetMsgNum(uint16_t v) { SetU16(bytes, 0, v); }
  void SetStartBlock(uint16_t v) { SetU16(bytes, 8, v); }
  void SetNumBlocks(uint16_t v) { SetU16(bytes, 10, v); }
  void SetDest(const NetAddress& a) { SetU16(bytes, 12, a.net), SetU16(bytes, 14, a.node), bytes[20] = static_cast<uint8_t>(a.zone); }
  void SetOrig(const NetAddress& a) { SetU16(bytes, 16, a.net), SetU16(bytes, 18, a.node), bytes[21] = static_cast<uint8_t>(a.zone); }
  // Bit 1 unsent netmail, 2 netmail, 3 private, 4 received, 5 unsent echomail, 6 local.
  void SetMsgAttrBit(int bit, bool on) { SetBit(bytes, 24, bit, on); }
  // Bit 1 sent, 2 file attach, 7 file request.
  bool NetAttrBit(int bit) const { return GetBit(bytes, 25, bit); }
  void SetNetAttrBit(int bit, bool on) { SetBit(bytes, 25, bit, on); }
  void SetBoard(uint8_t v) { bytes[26] = v; }
  void SetPostTime(std::string_view t) { SetText(bytes, 27, 5, t); }
  void SetPostDate(std::string_view t) { SetText(bytes, 33, 8, t); }
  std::string WhoTo() const { return GetText(bytes, 42, 35); }
  void SetWhoTo(std::string_view t) { SetText(bytes, 42, 35, t); }
  void SetWhoFrom(std::string_view t) { SetText(bytes, 78, 35, t); }
  // The attach path can replace a longer subject: nothing of the old one stays after it.
  void SetSubject(std::string_view t) {
    std::fill_n(bytes.begin() + 114, 1 + kSubjectMax, 0);
    SetText(bytes, 114, kSubjectMax, t);
  }
  static constexpr size_t kSubjectMax = 72;
};

// MSGINFO.BBS.
class HudsonInfo : public RecordImage<406> {
 public:
  uint16_t HighMsg() const { return GetU16(bytes, 2); }
  void SetHighMsg(uint16_t v) { SetU16(bytes, 2, v); }
  uint16_t TotalMsgs() const { return GetU16(bytes, 4); }
  void SetTotalMsgs(uint16_t v) { SetU16(bytes, 4, v); }
  uint16_t OnBoard(uint16_t board) const { return GetU16(bytes, 6 + 2 * (board - 1)); }
  void SetOnBoard(uint16_t board, uint16_t v) { SetU16(bytes, 6 + 2 * (board - 1), v); }
};

class HudsonBase final : public MessageBase {
 public:
  // "007C:\RA\MSGBASE\": the board as three digits, then the base directory.
  void SetPath(std::string_view path) override;
  bool Open(Door& d) override;
  uint16_t Lock(Door& d) override;
  uint16_t Unlock(Door& d) override;
  void Close() override;
  void SetOrigin(std::string_view program_id, const NetAddress& address) override;
  void NewMessage(Door& d) override;
  // Under the lock, from a fresh read of the base: text blocks, MSGHDR, MSGTOIDX, MSGIDX, then
  // MSGINFO with its counters. 0, kBaseFull, kBaseRefused or the error of the failing step.
  uint16_t Save(Door& d) override;
  void SetMailKind(uint8_t kind) override;
  void SetDestAddress(const NetAddress& address) override { dest_ = address; }
  void SetOrigAddress(const NetAddress& address) override { orig_ = address; }
  void SetFrom(std::string_view name) override { header_.SetWhoFrom(name); }
  void SetTo(std::string_view name) override { header_.SetWhoTo(name); }
  void SetSubject(std::string_view subject) override;
  void SetDateTime(const DateTimeRec& when) override { when_ = when; }
  void SetLocal(bool on) override { header_.SetMsgAttrBit(6, on); }
  void SetPrivate(bool on) override { header_.SetMsgAttrBit(3, on); }
  void SetReceived(bool on) override { header_.SetMsgAttrBit(4, on); }
  void SetSent(bool on) override { header_.SetNetAttrBit(1, on); }
  void SetFileAttach(std::string_view path) override;
  void SetFileRequest(bool on) override { header_.SetNetAttrBit(7, on); }
  void AddChar(char ch) override;
  void AddText(std::string_view text) override;
  void AddKludge(std::string_view text) override;

  uint16_t Board() const { return board_; }
  const std::string& Directory() const { return dir_; }

 private:
  struct Slots {
    uint32_t header = 0;  // the record number of the new header, recipient and index records
    uint32_t text = 0;    // the first text block
  };
  uint16_t FindSlots(Slots& slots);
  void FillHeader(const Slots& slots);
  uint16_t WriteMessage(Door& d, const Slots& slots);

  std::string dir_;
  SharedFile idx_, to_idx_, hdr_, txt_, info_file_;
  uint16_t board_ = 0;
  HudsonHeader header_;
  HudsonInfo info_;
  size_t blocks_ = 1;    // text blocks in use, 1..16
  size_t position_ = 0;  // characters in the last block, 0..255
  std::string program_id_;
  NetAddress origin_, dest_, orig_;
  bool export_ = false;
  uint8_t kind_ = kLocalMail;
  DateTimeRec when_;
  std::array<uint8_t, kHudsonMaxBlocks * kHudsonBlockSize> text_{};
};

}  // namespace veluna
