/*
 * Builds one message in memory and appends it to the files of a Hudson base. SetOrigin, the mail
 * kind and the addresses come before NewMessage, which puts them into kludge lines at the head of
 * the text; setters that write straight into the header come after it, because it clears the
 * header. Save then locks, reads MSGINFO.BBS afresh into info_, lets FindSlots check the files and
 * choose the record numbers, completes the header and writes through WriteWholeMessage. Save does
 * not release the lock it takes: Unlock is a call of its own.
 */
#include "message/hudson_base.h"

#include "message/base_file.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kDirectoryMax = 60;
constexpr uint32_t kInfoLockOffset = HudsonInfo::kSize;  // the two bytes just past the record
constexpr uint32_t kInfoLockLength = 2;
constexpr uint16_t kDeletedMsgNum = 0xFFFF;  // an index entry of a deleted message
// The number of a deleted message is no number a new one can take.
constexpr uint16_t kHighestMsgNum = kDeletedMsgNum - 1;

// MSGIDX.BBS record.
class HudsonIndex : public RecordImage<3> {
 public:
  uint16_t MsgNum() const { return GetU16(bytes, 0); }
  void Set(uint16_t msg_num, uint8_t board) { SetU16(bytes, 0, msg_num), bytes[2] = board; }
};

// MSGTOIDX.BBS record.
class HudsonToIndex : public RecordImage<36> {
 public:
  void SetName(std::string_view t) { SetText(bytes, 0, 35, t); }
};

}  // namespace

// "007C:\RA\MSGBASE" gives board 7 and the directory "C:\RA\MSGBASE\". The min keeps substr from
// throwing on a path shorter than three characters. An empty directory gets no backslash, which
// would turn it into the root.
void HudsonBase::SetPath(std::string_view path) {
  board_ = TextToWord(path.substr(0, 3));
  dir_ = std::string(path.substr(std::min<size_t>(3, path.size()), kDirectoryMax));
  if (!dir_.empty() && dir_.back() != '\\' && dir_.back() != '/') dir_ += '\\';
}

bool HudsonBase::Open(Door& d) {
  struct Part {
    SharedFile& file;
    const char* name;
    uint16_t record_size;
  };
  const Part parts[] = {{idx_, "MSGIDX.BBS", HudsonIndex::kSize},
                        {to_idx_, "MSGTOIDX.BBS", HudsonToIndex::kSize},
                        {hdr_, "MSGHDR.BBS", HudsonHeader::kSize},
                        {txt_, "MSGTXT.BBS", kHudsonBlockSize},
                        {info_file_, "MSGINFO.BBS", HudsonInfo::kSize}};
  // All five files are open or none is: the first failure closes those already opened. The record
  // sizes given here are what WholeRecords later divides by.
  for (const Part& p : parts) {
    if (!OpenShared(d, p.file, dir_ + p.name, p.record_size, OpenMode::kReadWrite)) {
      Close();
      return false;
    }
  }
  return true;
}

// The counters are read after the lock is taken, so the message number derived from info_ cannot
// be one that another node, locking the same way, has just used.
uint16_t HudsonBase::Lock(Door& d) {
  int error = LockRegion(d, info_file_, kInfoLockOffset, kInfoLockLength, LockAction::kLock);
  if (error != 0) return static_cast<uint16_t>(error);
  return ReadReported(d, info_file_, 0, info_.Span());
}

uint16_t HudsonBase::Unlock(Door& d) {
  return static_cast<uint16_t>(
      LockRegion(d, info_file_, kInfoLockOffset, kInfoLockLength, LockAction::kUnlock));
}

void HudsonBase::Close() {
  for (SharedFile* f : {&idx_, &to_idx_, &txt_, &hdr_, &info_file_}) f->file.Close();
}

void HudsonBase::SetOrigin(std::string_view program_id, const NetAddress& address) {
  program_id_ = std::string(program_id.substr(0, kMaxProgramId));
  origin_ = address;
}

// Starts the message over. Text can only be appended, so the kludges added here come before
// whatever the caller adds, and they count towards the 4080 characters. The date set here is the
// clock's; SetDateTime has to follow to replace it.
void HudsonBase::NewMessage(Door& d) {
  header_.Clear();
  text_.fill(0);
  blocks_ = 1;
  position_ = 0;
  text_cut_ = attach_refused_ = false;
  ClockDate(d, when_);
  ClockTime(d, when_);
  AddKludge("PID: " + program_id_);
  AddKludge("MSGID: " + NetAddressText(origin_) + " " + MsgIdSerial(d));
  // The header has no room for points: a netmail from or to a point says them in kludges.
  if (kind_ == kNetMail && orig_.point != 0) AddKludge("FMPT " + std::to_string(orig_.point));
  if (kind_ == kNetMail && dest_.point != 0) AddKludge("TOPT " + std::to_string(dest_.point));
}

uint16_t HudsonBase::Save(Door& d) {
  // A board outside 1..200 has no counter in MSGINFO.BBS and is refused before the lock is taken.
  if (board_ < 1 || board_ > kHudsonBoards) return kBaseRefused;
  if (uint16_t error = Lock(d)) return error;
  Slots slots;
  if (uint16_t error = FindSlots(slots)) return error;
  FillHeader(slots);
  return WriteMessage(d, slots);
}

// The new records go at the end of the three record files, which must agree: a writer that
// stopped half-way leaves them unequal, or its index entry without its count in MSGINFO.BBS.
uint16_t HudsonBase::FindSlots(Slots& slots) {
  std::optional<uint32_t> text_blocks = WholeRecords(txt_), headers = WholeRecords(hdr_),
                          recipients = WholeRecords(to_idx_), entries = WholeRecords(idx_);
  // Only two counts are tested for being there; a missing recipient or index count differs from
  // the header count and is refused by the comparison.
  if (!text_blocks || !headers || headers != recipients || headers != entries) return kBaseRefused;
  // These limits keep the later casts to 16 bits exact: a message starting at block 65344 with 16
  // blocks ends at 65359, and a highest number of 65533 still allows 65534.
  if (*text_blocks > kHudsonMaxTextBlocks || info_.HighMsg() >= kHighestMsgNum) return kBaseFull;
  if (*entries > 0) {
    HudsonIndex last;
    if (uint16_t error = ReadAt(idx_, (*entries - 1) * uint64_t{HudsonIndex::kSize}, last.Span())) return error;
    // If the last entry is 120 but the counter says 119, the next message would take number 120 a
    // second time. A deleted last entry carries no number to compare, so it passes.
    if (last.MsgNum() != kDeletedMsgNum && last.MsgNum() > info_.HighMsg()) return kBaseRefused;
  }
  slots.header = *headers;
  slots.text = *text_blocks;
  return 0;
}

void HudsonBase::FillHeader(const Slots& slots) {
  // AddChar stores a block's length only when it moves on to the next block, so the last block
  // gets its length here.
  text_[(blocks_ - 1) * kHudsonBlockSize] = static_cast<uint8_t>(position_);
  if (kind_ == kNetMail) {
    header_.SetMsgAttrBit(2, true);
    if (export_) header_.SetMsgAttrBit(1, true);
  } else if (kind_ == kEchoMail && export_) {
    header_.SetMsgAttrBit(5, true);
  }
  header_.SetPostDate(DateText(when_));
  header_.SetPostTime(TimeText(when_).substr(0, 5));
  header_.SetDest(dest_);
  header_.SetOrig(orig_);
  header_.SetStartBlock(static_cast<uint16_t>(slots.text));
  header_.SetNumBlocks(static_cast<uint16_t>(blocks_));
  header_.SetBoard(static_cast<uint8_t>(board_));
  header_.SetMsgNum(static_cast<uint16_t>(info_.HighMsg() + 1));
}

// Text first, the index next and the counters last, so that what a reader finds through the
// index is whole; a message that cannot be written whole is taken out again.
uint16_t HudsonBase::WriteMessage(Door& d, const Slots& slots) {
  HudsonToIndex recipient;
  recipient.SetName(header_.WhoTo());
  HudsonIndex entry;
  entry.Set(static_cast<uint16_t>(info_.HighMsg() + 1), static_cast<uint8_t>(board_));
  // The counters are raised in a copy; info_ takes them over only once everything is written, so
  // after a failure it still matches the counters that were read.
  HudsonInfo info = info_;
  info.SetHighMsg(static_cast<uint16_t>(info.HighMsg() + 1));
  info.SetTotalMsgs(static_cast<uint16_t>(info.TotalMsgs() + 1));
  info.SetOnBoard(board_, static_cast<uint16_t>(info.OnBoard(board_) + 1));
  const uint64_t text_at = uint64_t{slots.text} * kHudsonBlockSize;
  // Header, recipient and index entry share one record number, which is what ties them together:
  // record 10 lies at 1870, 360 and 30.
  const uint64_t header_at = uint64_t{slots.header} * HudsonHeader::kSize;
  const uint64_t recipient_at = uint64_t{slots.header} * HudsonToIndex::kSize;
  const uint64_t entry_at = uint64_t{slots.header} * HudsonIndex::kSize;
  const BaseWrite writes[] = {{&txt_, text_at, ConstBytes(text_.data(), blocks_ * kHudsonBlockSize)},
                              {&hdr_, header_at, header_.Span()},
                              {&to_idx_, recipient_at, recipient.Span()},
                              {&idx_, entry_at, entry.Span()},
                              {&info_file_, 0, info.Span()}};
  // MSGINFO.BBS is not listed because its record is overwritten in place and the file does not
  // grow.
  const BaseFileEnd ends[] = {{&txt_, text_at}, {&hdr_, header_at}, {&to_idx_, recipient_at}, {&idx_, entry_at}};
  uint16_t error = WriteWholeMessage(d, writes, ends);
  if (error == 0) info_ = info;
  return error;
}

void HudsonBase::SetMailKind(uint8_t kind) {
  kind_ = kind;
  export_ = true;
}

void HudsonBase::SetSubject(std::string_view subject) {
  // Once a file is attached, the subject field holds its path, so a subject set later is ignored.
  if (!header_.NetAttrBit(2)) header_.SetSubject(subject);
}

// The attached path takes the subject's place; one that does not fit is not attached.
void HudsonBase::SetFileAttach(std::string_view path) {
  // A path over 72 characters leaves the subject and the attach bit as they were; AttachRefused is
  // how the caller learns of it. An empty path clears the bit but keeps the subject.
  if (path.size() > HudsonHeader::kSubjectMax) {
    attach_refused_ = true;
    return;
  }
  if (!path.empty()) header_.SetSubject(path);
  header_.SetNetAttrBit(2, !path.empty());
}

// Each block is a length byte followed by its characters. Character 256 finds position_ at 255, so
// byte 0 gets the length 255, blocks_ becomes 2 and the character lands at 256 + 1 = 257.
// Character 4081 finds 16 full blocks; it is dropped and text_cut_ is set.
void HudsonBase::AddChar(char ch) {
  if (blocks_ >= kHudsonMaxBlocks && position_ >= kHudsonBlockText) {
    text_cut_ = true;
    return;
  }
  // A new block is opened only when a further character arrives, so a text of exactly 255
  // characters takes one block and no empty one follows it.
  if (position_ == kHudsonBlockText) {
    text_[(blocks_ - 1) * kHudsonBlockSize] = kHudsonBlockText;
    ++blocks_;
    position_ = 0;
  }
  ++position_;
  text_[(blocks_ - 1) * kHudsonBlockSize + position_] = static_cast<uint8_t>(ch);
}

void HudsonBase::AddText(std::string_view text) {
  for (char ch : text) AddChar(ch);
}

void HudsonBase::AddKludge(std::string_view text) {
  AddChar('\x01');
  AddText(text);
  AddChar('\r');
}

}  // namespace veluna
