// Online messages from other nodes, in a box over the caller's screen.
#include "term/online_message.h"

#include <memory>
#include <string>

#include "door_context.h"
#include "support/file_access.h"
#include "term/key_wait.h"
#include "term/output.h"
#include "term/screen_image.h"

namespace veluna {

namespace {

constexpr size_t kMaxLine = 255;

std::string TopBorder() {
  return "@X08\xDA" + std::string(31, '\xC4') + "@X07[@X0FONLINE MESSAGE@X07]@X08" + std::string(31, '\xC4') + "\xBF";
}

std::string BottomBorder() {
  return "@X08\xC0" + std::string(34, '\xC4') + "@X07[@X0FHiT ENTER@X07]@X08" + std::string(33, '\xC4') + "\xD9";
}

// Draws the box from row 1; returns the row of the bottom border.
int DrawBox(Door& d, HostFile& file) {
  int row = 1;
  GotoXY(d, 1, row);
  OutText(d, TopBorder());
  bool shown = false;
  std::string line;
  while (file.IsOpen() && file.ReadLine(line)) {
    if (line.empty() && !shown) continue;
    shown = true;
    line.resize(std::min(line.size(), kMaxLine));
    GotoXY(d, 1, ++row);
    OutText(d, "@X08\xB3@X0F");
    // The line's first control-A would hold the door in a wait for Enter.
    if (size_t wait = line.find('\x01'); wait != std::string::npos) line[wait] = ' ';
    OutText(d, line);
    OutLine(d, std::string(std::max(80 - d.host.screen->WhereX(), 0), ' ') + "@X08\xB3");
  }
  GotoXY(d, 1, ++row);
  OutText(d, BottomBorder());
  return row;
}

}  // namespace

void CheckOnlineMessage(Door& d) {
  if (d.session.local_mode) return;
  std::string name = d.session.semaphore_dir + "NODE" + std::to_string(d.session.node) + ".RA";
  if (!FileExists(d, name)) return;
  auto before = std::make_unique<ScreenImage>();
  SaveScreen(d, *before);
  // No further message is looked for while the box is up: a control-A in a line waits for Enter
  // before the file is deleted, and the periodic checks would otherwise open this box again
  // inside itself without end.
  bool files_loaded = d.session.files_loaded;
  d.session.files_loaded = false;
  // Opened and read without error reports: an unreadable message gives an empty box.
  HostFile file;
  d.host.files->Open(name, OpenMode::kReadOnly, file);
  int row = DrawBox(d, file);
  file.Close();
  d.host.files->Remove(name);
  GotoXY(d, 80, row);
  OutText(d, "\a");
  WaitForEnter(d);
  d.session.files_loaded = files_loaded;
  auto now = std::make_unique<ScreenImage>();
  CopyScreen(d, *now);
  RepaintChanges(d, *now, *before);
}

}  // namespace veluna
