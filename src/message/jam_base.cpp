/*
 * Builds one message in memory and appends it to a JAM base, creating the base when its .JHR is
 * empty. NewMessage resets the message, the setters and the Add methods fill it, and Save turns it
 * into a text, a header with subfields, an index entry and new counters. Offsets and the message
 * number are worked out inside Save, under the lock and from fresh sizes, so an append by another
 * node is not overwritten. Save takes the lock itself but does not release it: the caller follows
 * it with Unlock or Close.
 */
#include "message/jam_base.h"

#include "message/base_file.h"
#include "support/crc.h"
#include "support/helpers.h"

namespace veluna {

namespace {

// JamNameCrc starts from this value and does not invert its result, so a text without characters
// gives it back unchanged.
constexpr uint32_t kNoCrc = 0xFFFFFFFF;  // the CRC of an empty text: no reply id, no password
constexpr size_t kSubfieldHead = 8;      // LoID, HiID, DatLen
constexpr uint64_t kCountersOffset = 8;  // ModCounter and ActiveMsgs, side by side

// .JDX record.
class JamIndexRecord : public RecordImage<8> {
 public:
  void Set(uint32_t user_crc, uint32_t header_offset) { SetU32(bytes, 0, user_crc), SetU32(bytes, 4, header_offset); }
};

std::string Trimmed(std::string text) {
  TrimSpaces(text);
  return text;
}

}  // namespace

uint32_t JamNameCrc(std::string_view text) {
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // The cast hands characters from 0x80 up over as 128 to 255, also where char is signed.
    crc = Crc32Step(crc, static_cast<uint8_t>(ch));
  }
  return crc;
}

bool JamBase::Open(Door& d) {
  Close();
  block_.Clear();
  bool created = false;
  // CreateOrCheck has to run before the mode is chosen below, because it sets created.
  bool ok = OpenShared(d, jhr_, path_ + ".JHR", 1, OpenMode::kReadWriteOrCreate) && CreateOrCheck(d, created);
  // A new base's other files are opened without truncation: the text or index of another writer
  // that got there first stays whole.
  OpenMode mode = created ? OpenMode::kReadWriteOrCreate : OpenMode::kReadWrite;
  ok = ok && OpenShared(d, jdt_, path_ + ".JDT", 1, mode) &&
       OpenShared(d, jdx_, path_ + ".JDX", JamIndexRecord::kSize, mode);
  // A failure at any of the three files closes the others too, so a failed Open leaves none of
  // them open.
  if (!ok) Close();
  return ok;
}

// An empty .JHR is made a base under the lock, unless another node did so first; then the file
// must start with a header block.
bool JamBase::CreateOrCheck(Door& d, bool& created) {
  if (jhr_.file.Size() == 0) {
    if (LockRegion(d, jhr_, 0, 1, LockAction::kLock) != 0) return false;
    // The size is read again under the lock: another node may have written its header block
    // between the first look and the lock, and that block must not be overwritten.
    created = jhr_.file.Size() == 0;
    bool ok = !created || WriteNewHeaderBlock(d);
    LockRegion(d, jhr_, 0, 1, LockAction::kUnlock);
    if (!ok) return false;
  }
  JamHeaderBlock found;
  // The size test comes first, so a file of 1023 bytes is refused without being read.
  return jhr_.file.Size() >= static_cast<int64_t>(JamHeaderBlock::kSize) &&
         ReadAt(jhr_, 0, found.Span()) == 0 && found.HasSignature();
}

bool JamBase::WriteNewHeaderBlock(Door& d) {
  // The last-read file only has to exist, so it is closed again at once. It is made before the
  // header block: if this fails, the .JHR is still empty and the next Open tries the creation
  // again.
  SharedFile last_read;
  if (!OpenShared(d, last_read, path_ + ".JLR", 1, OpenMode::kReadWriteOrCreate)) return false;
  last_read.file.Close();
  block_.SetSignature();
  block_.SetDateCreated(static_cast<uint32_t>(UnixNow(d)));
  block_.SetPasswordCrc(kNoCrc);
  block_.SetBaseMsgNum(1);
  uint16_t error = WriteAt(jhr_, 0, block_.Span());
  ReportFileError(d, jhr_.name, error, 0);
  return error == 0;
}

uint16_t JamBase::Lock(Door& d) {
  // The same region of the .JHR guards creation and saving, so the two exclude each other between
  // nodes. When the read after it fails, the region is still locked, so Unlock is due after an
  // error as well.
  int error = LockRegion(d, jhr_, 0, 1, LockAction::kLock);
  if (error != 0) return static_cast<uint16_t>(error);
  return ReadReported(d, jhr_, 0, block_.Span());
}

uint16_t JamBase::Unlock(Door& d) {
  return static_cast<uint16_t>(LockRegion(d, jhr_, 0, 1, LockAction::kUnlock));
}

void JamBase::Close() {
  for (SharedFile* f : {&jhr_, &jdt_, &jdx_}) f->file.Close();
}

void JamBase::SetOrigin(std::string_view program_id, const NetAddress& address) {
  program_id_ = std::string(program_id.substr(0, kMaxProgramId));
  origin_ = address;
}

// The mail kind and the destination and origin addresses are not reset; they carry over from
// earlier calls. Attributes live in the header cleared here, so they must be set after this call,
// and SetOrigin must come before it because the message id is built from that address.
void JamBase::NewMessage(Door& d) {
  text_.clear();
  attach_.clear();
  from_.clear(), to_.clear(), subject_.clear();
  kludges_.clear();
  header_.Clear();
  text_cut_ = attach_refused_ = false;
  ClockDate(d, when_);
  ClockTime(d, when_);
  msg_program_id_ = program_id_;
  msg_id_ = (NetAddressText(origin_) + " " + MsgIdSerial(d)).substr(0, kJamMsgIdMax);
  // The CRC is taken from the shortened id, the same text Subfields stores.
  header_.SetMsgIdCrc(JamNameCrc(msg_id_));
}

uint16_t JamBase::Save(Door& d) {
  if (uint16_t error = Lock(d)) return error;
  // Both sizes are read under the lock and become the places of the new text and header. The
  // format keeps them in 32 bits, hence the upper bounds.
  int64_t text_end = jdt_.file.Size(), header_end = jhr_.file.Size();
  if (!block_.HasSignature() || text_end < 0 || text_end > UINT32_MAX ||
      header_end < static_cast<int64_t>(JamHeaderBlock::kSize) || header_end > UINT32_MAX)
    return kBaseRefused;
  // The new index record goes at the end of the index, and nowhere else.
  std::optional<uint32_t> entries = WholeRecords(jdx_);
  if (!entries) return kJamIndexError;

  std::string subfields = Subfields();
  uint32_t kind_bit = kind_ == kLocalMail ? jam_attr::kTypeLocal
                      : kind_ == kEchoMail ? jam_attr::kTypeEcho
                      : kind_ == kNetMail  ? jam_attr::kTypeNet
                                           : 0;
  header_.SetSignature();
  header_.SetRevision(1);
  header_.SetSubfieldLen(static_cast<uint32_t>(subfields.size()));
  header_.SetReplyCrc(kNoCrc);
  header_.SetDateWritten(static_cast<uint32_t>(DateTimeToUnix(when_)));
  header_.SetDateProcessed(static_cast<uint32_t>(UnixNow(d)));
  // With 12 entries in the index and a base number of 1, the new message gets number 13.
  header_.SetMessageNumber(*entries + block_.BaseMsgNum());
  // Every message the door writes is entered here: tossers export only local ones.
  header_.SetAttribute(header_.Attribute() | kind_bit | jam_attr::kLocal);
  header_.SetOffset(static_cast<uint32_t>(text_end));
  header_.SetTxtLen(static_cast<uint32_t>(text_.size()));
  header_.SetPasswordCrc(kNoCrc);
  JamIndexRecord entry;
  // The name is trimmed as AddSubfield trims it, so the CRC matches the receiver name stored in
  // the header.
  entry.Set(JamNameCrc(Trimmed(to_)), static_cast<uint32_t>(header_end));

  // The counters are raised in a copy; block_ takes them over only when the whole message was
  // written.
  JamHeaderBlock counters = block_;
  counters.SetModCounter(counters.ModCounter() + 1);
  counters.SetActiveMsgs(counters.ActiveMsgs() + 1);
  const std::string header = std::string(reinterpret_cast<const char*>(header_.Data()), JamMessageHeader::kSize) + subfields;
  // Widened before the multiplication, which could otherwise overflow 32 bits.
  const uint64_t entry_at = uint64_t{*entries} * JamIndexRecord::kSize;
  // The text, the header with its subfields, the index entry, then the counters; a message that
  // cannot be written whole is taken out again.
  const BaseWrite writes[] = {{&jdt_, static_cast<uint64_t>(text_end), BytesOf(text_)},
                              {&jhr_, static_cast<uint64_t>(header_end), BytesOf(header)},
                              {&jdx_, entry_at, entry.Span(), kJamIndexError},
                              {&jhr_, kCountersOffset, counters.Span().subspan(kCountersOffset, 8)}};
  // The sizes before the append, to which the files go back on failure. The counters need no
  // entry, as they are written in place and do not lengthen the .JHR.
  const BaseFileEnd ends[] = {{&jdt_, static_cast<uint64_t>(text_end)},
                              {&jhr_, static_cast<uint64_t>(header_end)},
                              {&jdx_, entry_at}};
  uint16_t error = WriteWholeMessage(d, writes, ends);
  if (error == 0) block_ = counters;
  return error;
}

void JamBase::SetFileAttach(std::string_view path) {
  std::string trimmed = Trimmed(std::string(path));
  if (trimmed.size() > kMaxBasePath) {
    attach_refused_ = true;
    return;
  }
  attach_ = trimmed;
  // An empty path clears the bit, and AddSubfield then leaves the field out, so the two agree.
  SetAttribute(jam_attr::kFileAttach, !attach_.empty());
}

void JamBase::AddChar(char ch) {
  if (text_.size() < kJamTextMax) {
    text_ += ch;
  } else {
    text_cut_ = true;
  }
}

void JamBase::AddText(std::string_view text) {
  for (char ch : text) AddChar(ch);
}

void JamBase::AddKludge(std::string_view text) {
  std::string_view head = text.substr(0, 4);
  if (head == "INTL" || head == "TOPT" || head == "FMPT") return;
  if (head == "PATH") {
    // Skips "PATH" and the character after it: "PATH: 280/5" leaves "280/5" once trimmed. A bare
    // "PATH" leaves nothing, and AddSubfield drops it.
    AddSubfield(kludges_, jam_field::kPath, std::string(text.substr(std::min<size_t>(5, text.size()))));
  } else {
    AddSubfield(kludges_, jam_field::kFtsKludge, std::string(text));
  }
}

void JamBase::SetAttribute(uint32_t bit, bool on) {
  header_.SetAttribute(on ? header_.Attribute() | bit : header_.Attribute() & ~bit);
}

void JamBase::AddSubfield(std::string& block, uint16_t kind, std::string text) {
  TrimSpaces(text);
  // A field goes in whole or not at all. With 480 bytes in the block, a text of 11 makes 499 and
  // fits; one of 12 makes 500 and is dropped, though a shorter field after it may still go in.
  if (text.empty() || block.size() + kSubfieldHead + text.size() >= kJamSubfieldsMax) return;
  uint8_t head[kSubfieldHead] = {};
  SetU16(head, 0, kind);
  SetU32(head, 4, static_cast<uint32_t>(text.size()));
  block.append(reinterpret_cast<const char*>(head), kSubfieldHead);
  block += text;
}

// The kludges first, then the door's own fields in the order readers expect them.
std::string JamBase::Subfields() const {
  // Works on a copy, so the door's own fields never pile up in kludges_ when this is called again.
  std::string block = kludges_;
  if (kind_ == kNetMail || kind_ == kEchoMail) {
    AddSubfield(block, jam_field::kDAddress, NetAddressText(dest_));
    AddSubfield(block, jam_field::kOAddress, NetAddressText(orig_));
  }
  AddSubfield(block, jam_field::kMsgId, msg_id_);
  AddSubfield(block, jam_field::kPid, msg_program_id_);
  AddSubfield(block, jam_field::kEnclosedFile, attach_);
  AddSubfield(block, jam_field::kReceiverName, to_);
  AddSubfield(block, jam_field::kSenderName, from_);
  AddSubfield(block, jam_field::kSubject, subject_);
  return block;
}

}  // namespace veluna
