/*
 * Gets the text of one message from the caller and puts it into a base on which NewMessage was
 * already called. The internal editor reads numbered lines at the terminal; the external one
 * describes the message in MSGINF, runs the configured program and reads the text back from
 * MSGTMP. Both return true for an aborted text, and saving is left to the caller.
 */
#include "message/message_editor.h"

#include "term/key_wait.h"
#include "door_context.h"
#include "session/fossil.h"
#include "session/shelling.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/char_set.h"
#include "term/line_input.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr const char* kEditorInfoFile = "MSGINF";
constexpr const char* kEditorTextFile = "MSGTMP";
constexpr size_t kEditorTextLineMax = 255;

// The key of the editor's command line: 'S', 'A' or 'C'.
char CommandKey(Door& d) {
  OutText(d, "@X0FCOMMAND: [S]ave  [A]bort  [C]ontinue\r");
  for (;;) {
    KeyEvent event;
    WaitKey(d, event);
    // Clearing bit 0x20 turns small letters into capitals: 's' (0x73) becomes 'S' (0x53).
    char key = static_cast<char>(event.character & ~0x20);
    if (key == 'S' || key == 'A' || key == 'C') return key;
  }
}

void RemoveIfThere(Door& d, const char* name) {
  if (FileExists(d, name)) d.host.files->Remove(name);
}

bool WriteEditorInfo(Door& d, const EditorHeader& header) {
  HostFile file;
  if (d.host.files->Open(kEditorInfoFile, OpenMode::kCreate, file) != 0) return false;
  std::string text;
  // The order of these six lines is what the external editor reads, so it must stay.
  for (const std::string& line : {header.from, header.to, header.subject, std::string("1"), header.area_name,
                                  std::string(header.is_private ? "YES" : "NO")})
    text += line + "\r\n";
  return file.Write(text.data(), text.size()) == 0;
}

// The configured command line: the program before the first blank, the parameters after it,
// then the port, the speed, the minutes left and the inactivity time-out.
uint16_t RunEditorCommand(Door& d) {
  std::string command = d.session.config.ExternalEditor();
  size_t blank = command.find(' ');
  // "ED.EXE /X" with 30 minutes left and a time-out of 300 gives the program "ED.EXE" and the
  // parameters "/X *P *B 30 300". Without a blank the whole text is the program.
  std::string program = command.substr(0, blank);
  std::string parameters = blank == std::string::npos ? "" : command.substr(blank + 1);
  if (!parameters.empty()) parameters += ' ';
  TrimSpaces(program);
  parameters += "*P *B " + WordToText(d.session.minutes_left) + " " +
                WordToText(d.session.config.InactivityTimeout());
  return RunExternal(d, program, parameters);
}

// False when MSGTMP is not there.
bool AddEditorText(Door& d, MessageBase& base) {
  HostFile file;
  if (d.host.files->Open(kEditorTextFile, OpenMode::kReadOnly, file) != 0) return false;
  std::string line;
  while (file.ReadLine(line)) {
    // Of a line of 300 characters 255 are kept, and the base is told, so that TextWasCut reports
    // it.
    if (line.size() > kEditorTextLineMax) base.NoteTextCut();
    AddLine(base, line.substr(0, kEditorTextLineMax));
  }
  return true;
}

}  // namespace

bool RunInternalEditor(Door& d, MessageBase& base) {
  OutLine(d, "\r\n@X0FBraxo! message editor. ESC = COMMANDS\r\n");
  const CharSet allowed = PrintableCharacters();
  int n = 1;
  for (;;) {
    std::string line;
    OutText(d, "@X02" + TwoDigitText(static_cast<uint16_t>(n)) + ": ");
    uint8_t k = LineInput(d, kEditorLineMax, ' ', line, allowed);
    OutRaw(d, "\r");
    if (k == kInputEsc) {
      char command = CommandKey(d);
      // Lines already added stay in the base object; the message is dropped because the caller
      // does not save it.
      if (command == 'A') return true;
      if (command == 'C') {
        ClearToEndOfLine(d);
        // n is not raised, so the same line number is prompted again, over the command line just
        // cleared.
        continue;
      }
      line = "/S";
    }
    bool done = UpperText(line) == "/S";
    if (!done) AddLine(base, line);
    OutRaw(d, "\n");
    ++n;
    // The last allowed line ends the text just as "/S" does, and the message counts as finished.
    if (done || n > kEditorLines) return false;
  }
}

bool RunExternalEditor(Door& d, MessageBase& base, const EditorHeader& header) {
  // A text file left from an earlier run would otherwise be taken for this message if the editor
  // wrote none.
  RemoveIfThere(d, kEditorTextFile);
  if (!WriteEditorInfo(d, header)) {
    RemoveIfThere(d, kEditorInfoFile);
    return true;
  }
  // For a remote caller a lost carrier aborts the message even when the editor ended normally.
  bool aborted = RunEditorCommand(d) != 0 || (d.session.remote && !FossilCarrier(d));
  RemoveIfThere(d, kEditorInfoFile);
  // An editor that leaves no MSGTMP behind also counts as aborted.
  if (!aborted) aborted = !AddEditorText(d, base);
  RemoveIfThere(d, kEditorTextFile);
  return aborted;
}

}  // namespace veluna
