// Display files in the variant that suits the caller's terminal.
#include "term/display_file.h"

#include <string>

#include "door_context.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/interpreter.h"
#include "term/key_wait.h"
#include "term/output.h"

namespace veluna {

namespace {

// A key may stop the display after each block of 80 bytes; the file is read 64 blocks at a time.
constexpr size_t kBlockSize = 80;
constexpr size_t kReadSize = 64 * kBlockSize;

// The base name without its extension (the first "." of the file name and up to three
// characters after it), followed by ".".
std::string BaseWithDot(std::string_view base_name) {
  std::string base(base_name);
  size_t name_start = base.find_last_of("\\/:");
  size_t dot = base.find('.', name_start == std::string::npos ? 0 : name_start + 1);
  if (dot != std::string::npos) base.erase(dot, 4);
  return base + '.';
}

std::string ChooseExtension(Door& d, const std::string& base) {
  std::string ext = "ASC";
  if (PlainText(d)) return ext;
  if (AnsiSet(d) && FileExists(d, base + "ANS")) ext = "ANS";
  if (AvatarSet(d) && FileExists(d, base + "AVT")) ext = "AVT";
  if (FileExists(d, base + "PCB")) ext = "PCB";
  if (d.session.rip && FileExists(d, base + "RIP")) ext = "RIP";
  return ext;
}

// Hands out a file's blocks in order.
class BlockReader {
 public:
  explicit BlockReader(SharedFile& f) : f_(f) {}

  // The next block; empty at the end of the file or on a read error. It stays valid until the
  // next call.
  std::string_view Next() {
    if (pos_ == buffer_.size()) Fill();
    std::string_view block = std::string_view(buffer_).substr(pos_, kBlockSize);
    pos_ += block.size();
    return block;
  }

 private:
  void Fill() {
    buffer_.resize(kReadSize);
    size_t got = 0;
    if (f_.file.Read(buffer_.data(), buffer_.size(), got) != 0) got = 0;
    buffer_.resize(got);
    pos_ = 0;
  }

  SharedFile& f_;
  std::string buffer_;
  size_t pos_ = 0;
};

// The sysop sees the ANSI variant of a RIP screen, unless local output was off already; a missing
// variant is reported all the same. The caller never gets that variant, so its colours and
// sequences leave the caller's colour cache and the interpreter as they were.
void RenderAnsiCompanion(Door& d, const std::string& base, bool local_output_was_off) {
  SharedFile f;
  if (!OpenShared(d, f, base + "ANS", 1, OpenMode::kReadOnly) || local_output_was_off) return;
  const uint8_t foreground = d.term.cached_foreground, background = d.term.cached_background;
  const uint8_t attribute = d.host.screen->TextAttr();
  const InterpreterState interpreter = d.term.interpreter;
  BlockReader reader(f);
  for (std::string_view block = reader.Next(); !block.empty(); block = reader.Next()) RenderLocal(d, block);
  d.term.cached_foreground = foreground;
  d.term.cached_background = background;
  d.host.screen->SetTextAttr(attribute);
  d.term.interpreter = interpreter;
}

// After each block: true when a stop key was pressed (it goes to `stop`); a pause key waits for
// any key. No key is read when both sets are empty.
bool CheckStopKeys(Door& d, const CharSet& stop_keys, const CharSet& pause_keys, uint8_t& stop) {
  if (stop_keys.none() && pause_keys.none()) return false;
  KeyEvent event;
  PollKey(d, event);
  if (event.Empty()) return false;
  auto c = static_cast<uint8_t>(UpperText(std::string(1, static_cast<char>(event.character)))[0]);
  if (stop_keys[c]) {
    stop = c;
    return true;
  }
  if (pause_keys[c]) WaitKey(d, event);
  return false;
}

}  // namespace

NestedShow::NestedShow(Door& d) : d_(d) {
  if (++d_.term.show_depth == 1) d_.term.shows_inside = 0;
  if (d_.term.shows_inside <= kMaxShowsInOne) ++d_.term.shows_inside;
}

NestedShow::~NestedShow() { --d_.term.show_depth; }

bool NestedShow::Allowed() const {
  return d_.term.show_depth <= kMaxShowDepth && d_.term.shows_inside <= kMaxShowsInOne;
}

uint8_t DisplayFile(Door& d, std::string_view base_name, const CharSet& stop_keys, const CharSet& pause_keys) {
  const NestedShow nested(d);
  if (base_name.empty() || !nested.Allowed()) return 0;
  bool remembered = d.term.local_output_off;
  std::string base = BaseWithDot(base_name);
  // Read-only: showing a file never writes it, and a sysop's read-only screens still show.
  SharedFile f;
  if (!OpenShared(d, f, base + ChooseExtension(d, base), 1, OpenMode::kReadOnly)) return 0;
  if (d.session.rip) {
    RenderAnsiCompanion(d, base, remembered);
    d.term.local_output_off = true;
    OutText(d, "\r");
  }
  uint8_t stop = 0;
  BlockReader reader(f);
  for (std::string_view block = reader.Next(); !block.empty(); block = reader.Next()) {
    OutText(d, block);
    if (CheckStopKeys(d, stop_keys, pause_keys, stop)) break;
  }
  d.term.local_output_off = remembered;
  return stop;
}

}  // namespace veluna
