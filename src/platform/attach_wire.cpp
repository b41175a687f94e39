// The attach console's frames and the non-blocking connection that carries them.
#include "platform/attach_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace veluna::attach {

namespace {

constexpr size_t kHeaderBytes = 3;          // type and length
constexpr size_t kMaxPending = 256 * 1024;  // some thirty whole screens
constexpr uint64_t kStallMs = 10'000;       // a peer that takes nothing for this long has gone
constexpr size_t kReadChunk = 4096;
constexpr size_t kScreenHead = 4;   // rows, cursor row and column, cursor shown
constexpr size_t kChangesHead = 3;  // cursor row and column, cursor shown
constexpr size_t kRunHead = 3;      // row, column, count

// Low byte first: 300 (0x012C) goes out as 2C 01. Bits above the sixteenth are dropped, so callers
// keep values within 0xFFFF.
void PutWord(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

unsigned Word(std::string_view bytes, size_t at) {
  // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended where char is
  // signed. The caller has checked that both bytes are there.
  return static_cast<uint8_t>(bytes[at]) | static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

void PutCell(std::string& out, Cell cell) {
  out += static_cast<char>(cell.ch);
  out += static_cast<char>(cell.attr);
}

Cell CellAt(std::string_view bytes, size_t at) { return Cell{Byte(bytes, at), Byte(bytes, at + 1)}; }

void PutCursor(std::string& out, const Screen& screen) {
  out += static_cast<char>(screen.CursorRow());
  out += static_cast<char>(screen.CursorColumn());
  out += static_cast<char>(screen.CursorVisible() ? 1 : 0);
}

Cell& SentCell(SentScreen& sent, int row, int column) {
  // Rows and columns count from 1 and the cells lie row after row from index 0, so row 2, column 1
  // is at index kColumns. WholeScreen must have sized the vector first.
  return sent.cells[static_cast<size_t>((row - 1) * Screen::kColumns + column - 1)];
}

// Whether the cursor differs from the one sent; it is the one sent afterwards.
bool CursorMoved(const Screen& screen, SentScreen& sent) {
  const bool moved = sent.cursor_row != screen.CursorRow() || sent.cursor_column != screen.CursorColumn() ||
                     sent.cursor_visible != screen.CursorVisible();
  sent.cursor_row = screen.CursorRow();
  sent.cursor_column = screen.CursorColumn();
  sent.cursor_visible = screen.CursorVisible();
  return moved;
}

std::string WholeScreen(const Screen& screen, SentScreen& sent) {
  std::string payload;
  payload += static_cast<char>(screen.Rows());
  PutCursor(payload, screen);
  // Called only to record the cursor as sent; the answer does not matter here.
  CursorMoved(screen, sent);
  sent.rows = screen.Rows();
  sent.cells.resize(static_cast<size_t>(sent.rows * Screen::kColumns));
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      PutCell(payload, screen.At(row, column));
      SentCell(sent, row, column) = screen.At(row, column);
    }
  }
  return EncodeFrame(kScreenFrame, payload);
}

// The cells of a row that differ from what was sent, as runs of neighbours.
void RowChanges(const Screen& screen, int row, SentScreen& sent, std::string& payload) {
  auto changed = [&](int column) { return screen.At(row, column) != SentCell(sent, row, column); };
  // The loop has no step of its own: column moves past one unchanged cell, or past a whole run.
  for (int column = 1; column <= Screen::kColumns;) {
    if (!changed(column)) {
      ++column;
      continue;
    }
    // One past the run's last column. If columns 5 to 7 changed, end becomes 8 and the run is the
    // row, 5, a count of 3 and three cells of two bytes: 9 bytes.
    int end = column;
    while (end <= Screen::kColumns && changed(end)) ++end;
    payload += static_cast<char>(row);
    payload += static_cast<char>(column);
    payload += static_cast<char>(end - column);
    for (; column < end; ++column) {
      PutCell(payload, screen.At(row, column));
      SentCell(sent, row, column) = screen.At(row, column);
    }
  }
}

bool CursorFits(int rows, int row, int column) { return row >= 1 && row <= rows && column >= 1 && column <= Screen::kColumns; }

void PlaceCursor(Screen& screen, std::string_view head) {
  // The head holds the row before the column, while GotoXY takes the column first.
  screen.GotoXY(Byte(head, 1), Byte(head, 0));
  screen.SetCursorShape(Byte(head, 2) != 0 ? 6 : 0x20, 7);
}

bool ApplyWholeScreen(Screen& screen, std::string_view payload) {
  if (payload.size() < kScreenHead) return false;
  const int rows = Byte(payload, 0);
  if (rows < 25 || rows > Screen::kMaxRows) return false;
  // The size must match exactly: 25 rows of 80 columns would take 4 + 4000 bytes. This and the
  // cursor check come before SetRows, so a refused frame leaves the screen untouched.
  if (payload.size() != kScreenHead + static_cast<size_t>(rows * Screen::kColumns * 2)) return false;
  if (!CursorFits(rows, Byte(payload, 1), Byte(payload, 2))) return false;
  if (screen.Rows() != rows) screen.SetRows(rows);
  size_t at = kScreenHead;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column, at += 2) screen.Put(row, column, CellAt(payload, at));
  }
  // Skips the row count, so that the cursor bytes start at 0 as they do in a changes frame.
  PlaceCursor(screen, payload.substr(1));
  return true;
}

// Every run is checked before any is drawn, so a bad frame changes nothing.
bool ChangesFit(const Screen& screen, std::string_view payload) {
  if (payload.size() < kChangesHead || !CursorFits(screen.Rows(), Byte(payload, 0), Byte(payload, 1))) return false;
  for (size_t at = kChangesHead; at < payload.size();) {
    if (payload.size() - at < kRunHead) return false;
    const int row = Byte(payload, at), column = Byte(payload, at + 1), count = Byte(payload, at + 2);
    // The run's last column is column + count - 1: on 80 columns, a run of 2 from column 79 fits
    // and a run of 3 does not.
    if (count == 0 || !CursorFits(screen.Rows(), row, column) || column + count - 1 > Screen::kColumns) return false;
    at += kRunHead + static_cast<size_t>(count) * 2;
    // The run's cells must all be in the payload, since ApplyChanges reads them without a check of
    // its own.
    if (at > payload.size()) return false;
  }
  return true;
}

bool ApplyChanges(Screen& screen, std::string_view payload) {
  if (!ChangesFit(screen, payload)) return false;
  for (size_t at = kChangesHead; at < payload.size();) {
    const int row = Byte(payload, at), column = Byte(payload, at + 1), count = Byte(payload, at + 2);
    at += kRunHead;
    for (int c = column; c < column + count; ++c, at += 2) screen.Put(row, c, CellAt(payload, at));
  }
  PlaceCursor(screen, payload);
  return true;
}

}  // namespace

std::string EncodeFrame(uint8_t type, std::string_view payload) {
  std::string bytes;
  bytes += static_cast<char>(type);
  // The length field has 16 bits, so the payload may be at most 65535 bytes.
  PutWord(bytes, static_cast<unsigned>(payload.size()));
  bytes += payload;
  return bytes;
}

std::string ScreenUpdate(const Screen& screen, SentScreen& sent) {
  // An equal version spares comparing the cells. A new version may still mean no difference, which
  // the comparison below finds out.
  const bool unchanged = sent.rows == screen.Rows() && sent.version == screen.Version();
  sent.version = screen.Version();
  if (unchanged) return "";
  if (sent.rows != screen.Rows()) return WholeScreen(screen, sent);
  std::string payload;
  PutCursor(payload, screen);
  for (int row = 1; row <= screen.Rows(); ++row) RowChanges(screen, row, sent, payload);
  // CursorMoved stands first so that it runs, and records the cursor, even when cells have
  // changed. A payload of just the head means that no run was added.
  if (!CursorMoved(screen, sent) && payload.size() == kChangesHead) return "";
  return EncodeFrame(kChangesFrame, payload);
}

bool ApplyScreenFrame(Screen& screen, const Frame& frame) {
  if (frame.type == kScreenFrame) return ApplyWholeScreen(screen, frame.payload);
  if (frame.type == kChangesFrame) return ApplyChanges(screen, frame.payload);
  return false;
}

std::string ToneFrame(const ToneMessage& tone) {
  std::string payload;
  // Too large a value is capped, not wrapped: 70000 ms goes out as 65535.
  for (unsigned value : {tone.frequency_hz, tone.length_ms, tone.pause_ms}) PutWord(payload, std::min(value, 0xFFFFu));
  return EncodeFrame(kToneFrame, payload);
}

std::optional<ToneMessage> ParseTone(const Frame& frame) {
  // Bytes beyond the three words are ignored.
  if (frame.type != kToneFrame || frame.payload.size() < 6) return std::nullopt;
  return ToneMessage{Word(frame.payload, 0), Word(frame.payload, 2), Word(frame.payload, 4)};
}

std::string KeyFrame(uint16_t code) {
  std::string payload;
  PutWord(payload, code);
  return EncodeFrame(kKeyFrame, payload);
}

std::optional<uint16_t> ParseKey(const Frame& frame) {
  if (frame.type != kKeyFrame || frame.payload.size() < 2) return std::nullopt;
  return static_cast<uint16_t>(Word(frame.payload, 0));
}

std::string ScrollLockFrame(bool on) { return EncodeFrame(kScrollLockFrame, std::string(1, on ? '\1' : '\0')); }

std::string RefusedFrame(std::string_view why) { return EncodeFrame(kRefusedFrame, why); }

Connection::Connection(int fd, const Clock& clock, size_t longest_frame)
    : fd_(fd), clock_(clock), longest_frame_(longest_frame), last_progress_ms_(clock.MonotonicMs()) {
  Send(std::string(1, static_cast<char>(kVersion)));
}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

void Connection::Close(std::string reason) {
  // The first reason stands: a later Close finds no descriptor and changes nothing.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  pending_.clear();
  end_reason_ = std::move(reason);
}

void Connection::Send(std::string_view bytes) {
  if (fd_ < 0 || output_broken_) return;
  // The limit ends the connection instead of dropping bytes, because a gap would leave the peer
  // unable to tell where frames begin.
  if (pending_.size() + bytes.size() > kMaxPending) return Close("fell behind");
  pending_ += bytes;
  Flush();
}

void Connection::Flush() {
  while (fd_ >= 0 && !pending_.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which by default ends
    // the process; MSG_DONTWAIT keeps the call from blocking whatever the descriptor's mode.
    const ssize_t n = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      pending_.erase(0, static_cast<size_t>(n));
      last_progress_ms_ = clock_.MonotonicMs();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      // What the peer sent before it closed (a refusal) is still to be read: Receive ends it.
      pending_.clear();
      output_broken_ = true;
    }
  }
  // With nothing waiting the time counts as progress, so a quiet connection does not look stalled.
  if (pending_.empty()) last_progress_ms_ = clock_.MonotonicMs();
  // If the peer last took bytes at 5000 and some still wait, a Flush at 15000 keeps the connection
  // and one at 15001 ends it. The stall is noticed only when Flush runs, from Send, Receive or a
  // caller.
  if (clock_.MonotonicMs() - last_progress_ms_ > kStallMs) Close("fell behind");
}

void Connection::Receive(std::vector<Frame>& frames, size_t max_bytes) {
  Flush();
  char buffer[kReadChunk];
  for (size_t taken = 0; fd_ >= 0 && taken < max_bytes;) {
    const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, max_bytes - taken), MSG_DONTWAIT);
    if (n > 0) {
      input_.append(buffer, static_cast<size_t>(n));
      taken += static_cast<size_t>(n);
      // Taking frames after each read leaves at most an unfinished one in input_, and a frame that
      // closes the connection also ends this loop.
      TakeFrames(frames);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      // Zero bytes means that the peer has closed, and other errors are treated alike. Frames read
      // before stay in `frames` for the caller.
      Close("closed the connection");
    }
  }
  // Held back until now so that what the peer sent before closing could be read.
  if (output_broken_) Close("closed the connection");
}

void Connection::TakeFrames(std::vector<Frame>& frames) {
  // The version byte comes once, ahead of the first frame, and is removed so that frames start at
  // index 0.
  if (!heard_ && !input_.empty()) {
    const uint8_t version = Byte(input_, 0);
    if (version != kVersion) {
      return Close("speaks wire version " + std::to_string(version) + ", this end speaks " +
                   std::to_string(kVersion));
    }
    heard_ = true;
    input_.erase(0, 1);
  }
  size_t at = 0;
  while (fd_ >= 0 && input_.size() - at >= kHeaderBytes) {
    const size_t length = Word(input_, at + 1);
    // Checked before waiting for the payload, so an overlong frame is refused from its header and
    // input_ does not grow to hold it.
    if (length > longest_frame_) return Close("sent a frame too long to be one");
    // A key frame is 3 + 2 bytes: with 4 of them here the loop stops, and the frame is taken once
    // the fifth arrives.
    if (input_.size() - at < kHeaderBytes + length) break;
    frames.push_back(Frame{Byte(input_, at), input_.substr(at + kHeaderBytes, length)});
    at += kHeaderBytes + length;
  }
  // The frames taken are removed together, so an unfinished one is moved to the front once and not
  // after every frame.
  input_.erase(0, at);
}

}  // namespace veluna::attach
