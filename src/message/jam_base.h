#pragma once
// A JAM message base: PATH.JHR (header block and message headers with their subfields),
// PATH.JDT (texts), PATH.JDX (index) and PATH.JLR (last-read). The door creates the base when
// it does not exist yet and appends one message.
#include <cstdint>
#include <string>

#include "message/message_base.h"
#include "session/records.h"
#include "support/date_time.h"
#include "support/file_access.h"

namespace veluna {

constexpr size_t kJamTextMax = 4000;
constexpr size_t kJamSubfieldsMax = 500;  // the subfield block stays below this
constexpr size_t kJamSubjectMax = 100;
constexpr size_t kJamMsgIdMax = 100;

// The first 1024 bytes of the .JHR file.
class JamHeaderBlock : public RecordImage<1024> {
 public:
  bool HasSignature() const { return bytes[0] == 'J' && bytes[1] == 'A' && bytes[2] == 'M' && bytes[3] == 0; }
  void SetSignature() { bytes[0] = 'J', bytes[1] = 'A', bytes[2] = 'M', bytes[3] = 0; }
  void SetDateCreated(uint32_t v) { SetU32(bytes, 4, v); }
  uint32_t ModCounter() const { return GetU32(bytes, 8); }
  void SetModCounter(uint32_t v) { SetU32(bytes, 8, v); }
  uint32_t ActiveMsgs() const { return GetU32(bytes, 12); }
  void SetActiveMsgs(uint32_t v) { SetU32(bytes, 12, v); }
  void SetPasswordCrc(uint32_t v) { SetU32(bytes, 16, v); }
  uint32_t BaseMsgNum() const { return GetU32(bytes, 20); }
  void SetBaseMsgNum(uint32_t v) { SetU32(bytes, 20, v); }
};

// A message header; its subfields follow it directly in the .JHR file.
class JamMessageHeader : public RecordImage<76> {
 public:
  void SetSignature() { bytes[0] = 'J', bytes[1] = 'A', bytes[2] = 'M', bytes[3] = 0; }
  void SetRevision(uint16_t v) { SetU16(bytes, 4, v); }
  void SetSubfieldLen(uint32_t v) { SetU32(bytes, 8, v); }
  void SetMsgIdCrc(uint32_t v) { SetU32(bytes, 16, v); }
  void SetReplyCrc(uint32_t v) { SetU32(bytes, 20, v); }
  void SetDateWritten(uint32_t v) { SetU32(bytes, 36, v); }
  void SetDateProcessed(uint32_t v) { SetU32(bytes, 44, v); }
  void SetMessageNumber(uint32_t v) { SetU32(bytes, 48, v); }
  uint32_t Attribute() const { return GetU32(bytes, 52); }
  void SetAttribute(uint32_t v) { SetU32(bytes, 52, v); }
  void SetOffset(uint32_t v) { SetU32(bytes, 60, v); }
  void SetTxtLen(uint32_t v) { SetU32(bytes, 64, v); }
  void SetPasswordCrc(uint32_t v) { SetU32(bytes, 68, v); }
};

// Attribute bits of the JAM format.
namespace jam_attr {
constexpr uint32_t kLocal = 0x00000001, kPrivate = 0x00000004, kReceived = 0x00000008,
                   kSent = 0x00000010, kFileRequest = 0x00001000, kFileAttach = 0x00002000,
                   kTypeLocal = 0x00800000, kTypeEcho = 0x01000000, kTypeNet = 0x02000000;
}

// Subfield kinds (LoID) the door writes.
namespace jam_field {
constexpr uint16_t kOAddress = 0, kDAddress = 1, kSenderName = 2, kReceiverName = 3, kMsgId = 4,
                   kSubject = 6, kPid = 7, kEnclosedFile = 12, kFtsKludge = 2000, kPath = 2002;
}

// The JAM name CRC: CRC-32 from 0xFFFFFFFF without the final inversion, over the text with A-Z
// lower-cased and every other character as it is.
uint32_t JamNameCrc(std::string_view text);

class JamBase final : public MessageBase {
 public:
  void SetPath(std::string_view path) override { path_ = std::string(path.substr(0, kMaxBasePath)); }
  // Opens the base, or creates it when its .JHR is missing or empty. A .JHR that is not a base
  // (shorter than its header block, or without the signature) fails and is left as it is.
  bool Open(Door& d) override;
  uint16_t Lock(Door& d) override;
  uint16_t Unlock(Door& d) override;
  void Close() override;
  void SetOrigin(std::string_view program_id, const NetAddress& address) override;
  void NewMessage(Door& d) override;
  // Under the lock, from a fresh read of the header block and the file sizes: text, header with
  // subfields, index, then the header block's counters. 0, or the error of the failing step.
  uint16_t Save(Door& d) override;
  void SetMailKind(uint8_t kind) override { kind_ = kind; }
  void SetDestAddress(const NetAddress& address) override { dest_ = address; }
  void SetOrigAddress(const NetAddress& address) override { orig_ = address; }
  void SetFrom(std::string_view name) override { from_ = std::string(name.substr(0, kMaxNameKept)); }
  void SetTo(std::string_view name) override { to_ = std::string(name.substr(0, kMaxNameKept)); }
  void SetSubject(std::string_view subject) override { subject_ = std::string(subject.substr(0, kJamSubjectMax)); }
  void SetDateTime(const DateTimeRec& when) override { when_ = when; }
  void SetLocal(bool on) override { SetAttribute(jam_attr::kLocal, on); }
  void SetPrivate(bool on) override { SetAttribute(jam_attr::kPrivate, on); }
  void SetReceived(bool on) override { SetAttribute(jam_attr::kReceived, on); }
  void SetSent(bool on) override { SetAttribute(jam_attr::kSent, on); }
  void SetFileAttach(std::string_view path) override;
  void SetFileRequest(bool on) override { SetAttribute(jam_attr::kFileRequest, on); }
  void AddChar(char ch) override;
  void AddText(std::string_view text) override;
  // INTL, TOPT and FMPT are dropped (the addresses have subfields), a PATH line becomes a
  // PATH2D subfield of its addresses, every other kludge an FTSKLUDGE subfield.
  void AddKludge(std::string_view text) override;

 private:
  bool CreateOrCheck(Door& d, bool& created);
  bool WriteNewHeaderBlock(Door& d);
  void SetAttribute(uint32_t bit, bool on);
  // Appends a subfield of the trimmed text to the block, unless it is empty or would not fit.
  static void AddSubfield(std::string& block, uint16_t kind, std::string text);
  std::string Subfields() const;

  std::string path_;
  SharedFile jhr_, jdt_, jdx_;
  JamHeaderBlock block_;
  std::string program_id_, msg_program_id_, msg_id_;
  NetAddress origin_, dest_, orig_;
  std::string from_, to_, subject_, attach_;
  uint8_t kind_ = kLocalMail;
  DateTimeRec when_;
  JamMessageHeader header_;
  std::string kludges_;  // the subfields AddKludge added since NewMessage
  std::string text_;
};

}  // namespace veluna
