#pragma once
// The one thing the door writes into a message base: a new message. The Hudson and the JAM base
// implement this interface with the same operations in the same order, so the message writer
// never needs to know the format.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/byte_image.h"

namespace veluna {

struct Door;
struct DateTimeRec;

struct NetAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const NetAddress&) const = default;
};
// The BBS configuration's address table: the main address first, then the AKAs.
constexpr size_t kAddressCount = 10;
using AddressTable = std::array<NetAddress, kAddressCount>;
// Four little-endian words: zone, net, node, point.
NetAddress ReadNetAddress(ConstBytes eight_bytes);

constexpr uint8_t kLocalMail = 0, kNetMail = 1, kEchoMail = 2;

// Result codes of Lock, Unlock and Save besides the DOS error codes of the file layer.
constexpr uint16_t kBaseFull = 99;        // no room for one more message (text blocks, numbers)
constexpr uint16_t kJamIndexError = 5;    // the index record cannot go at the end of the index
constexpr uint16_t kBaseRefused = 98;     // the base's files disagree, or the board is not 1..200

constexpr size_t kMaxBasePath = 79;
constexpr size_t kMaxProgramId = 40;
constexpr size_t kMaxNameKept = 35;

class MessageBase {
 public:
  virtual ~MessageBase() = default;
  virtual void SetPath(std::string_view path) = 0;
  virtual bool Open(Door& d) = 0;
  // Lock checks that the base can be written now; Save takes the lock again itself, reads the
  // base afresh and writes the whole message; Unlock releases it.
  virtual uint16_t Lock(Door& d) = 0;
  virtual uint16_t Unlock(Door& d) = 0;
  virtual void Close() = 0;  // closing also releases the lock
  virtual void SetOrigin(std::string_view program_id, const NetAddress& address) = 0;
  virtual void NewMessage(Door& d) = 0;
  virtual uint16_t Save(Door& d) = 0;
  virtual void SetMailKind(uint8_t kind) = 0;
  virtual void SetDestAddress(const NetAddress& address) = 0;
  virtual void SetOrigAddress(const NetAddress& address) = 0;
  virtual void SetFrom(std::string_view name) = 0;
  virtual void SetTo(std::string_view name) = 0;
  virtual void SetSubject(std::string_view subject) = 0;
  virtual void SetDateTime(const DateTimeRec& when) = 0;
  virtual void SetLocal(bool on) = 0;
  virtual void SetPrivate(bool on) = 0;
  virtual void SetReceived(bool on) = 0;
  virtual void SetSent(bool on) = 0;
  virtual void SetFileAttach(std::string_view path) = 0;
  virtual void SetFileRequest(bool on) = 0;
  virtual void AddChar(char ch) = 0;
  virtual void AddText(std::string_view text) = 0;
  virtual void AddKludge(std::string_view text) = 0;

  // Since NewMessage: text was dropped at the format's limit, or an attach path did not fit its
  // field (it is then not attached at all, since a cut path names another file).
  bool TextWasCut() const { return text_cut_; }
  // Text cut before it reached the base (an external editor's line beyond its limit).
  void NoteTextCut() { text_cut_ = true; }
  bool AttachRefused() const { return attach_refused_; }

 protected:
  bool text_cut_ = false;
  bool attach_refused_ = false;
};

// The text, then a carriage return: message lines end in CR alone.
void AddLine(MessageBase& base, std::string_view text);

// "Zone:Net/Node", with ".Point" when the point is not 0.
std::string NetAddressText(const NetAddress& address);

// The Unix time less 0x30000000 as 8 lower-case hexadecimal digits.
std::string MsgIdSerial(Door& d);

}  // namespace veluna
