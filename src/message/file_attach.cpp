#include "message/file_attach.h"

#include "term/key_wait.h"
#include "door_context.h"
#include "message/message_editor.h"
#include "session/fossil.h"
#include "session/start_up.h"
#include "support/date_time.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/char_set.h"
#include "term/codes.h"
#include "term/line_input.h"
#include "term/output.h"
#include "zmodem/zmodem_receive.h"

namespace veluna {

namespace {

constexpr size_t kAttachDirectoryMax = 80;
constexpr size_t kFileNameField = 60;
constexpr size_t kCopyBlock = 256;
constexpr uint16_t kAttachQuestionText = 335, kLocalAttachText = 120, kFileNamePromptText = 121,
                   kNoSuchFileText = 123;

// Y goes on; Enter, J and N do not (J is the "no" of another language's answers).
bool WantsAttach(Door& d) {
  OutText(d, "\r\n@X07" + LanguageText(d, kAttachQuestionText) + " [y/N]");
  FossilPurgeInput(d);
  for (;;) {
    KeyEvent event;
    WaitKey(d, event);
    char key = static_cast<char>(event.character >= 'a' && event.character <= 'z' ? event.character - 32
                                                                                    : event.character);
    if (key == 13 || key == 'J' || key == 'N' || key == 'Y') {
      OutText(d, "\r\n");
      return key == 'Y';
    }
  }
}

// The last part of a path, whichever separator it uses; a caller's name never picks the place.
std::string NameOfFile(const std::string& path) {
  size_t start = path.find_last_of("\\/:");
  return start == std::string::npos ? path : path.substr(start + 1);
}

// The bytes of one open file into another; 0, or the error of the read or the write.
int CopyBytes(SharedFile& from, SharedFile& to, std::string& failed) {
  uint8_t block[kCopyBlock];
  for (;;) {
    size_t got = 0;
    if (int error = from.file.Read(block, sizeof block, got)) {
      failed = from.name;
      return error;
    }
    if (int error = to.file.Write(block, got)) {
      failed = to.name;
      return error;
    }
    if (got < sizeof block) return 0;
  }
}

// Copies a file from the local disk into the directory under its own name and extension. A copy
// that cannot be finished (a full disk) is removed again and the sysop is told why, so the
// message never names a part of a file.
void CopyIntoDirectory(Door& d, const std::string& file, const std::string& directory) {
  std::string name = NameOfFile(file);
  if (name.empty() || name == "." || name == "..") return;
  const std::string copy = AddBackslash(directory) + name;
  SharedFile from, to;
  if (!OpenShared(d, from, file, 1, OpenMode::kReadOnly) || !OpenShared(d, to, copy, 1, OpenMode::kCreate)) return;
  std::string failed;
  int error = CopyBytes(from, to, failed);
  if (error == 0) return;
  ReportFileError(d, failed, error, 0);
  to.file.Close();
  d.host.files->Remove(copy);
}

// The sysop at the local keyboard names files on this computer's disk, one at a time.
void CopyLocalFiles(Door& d, const std::string& directory) {
  OutLocal(d, "@X0A" + LanguageText(d, kLocalAttachText) + "\r\n\n");
  const CharSet allowed = PrintableCharacters();
  for (;;) {
    OutLocal(d, "@X03" + LanguageText(d, kFileNamePromptText));
    std::string name;
    uint8_t k = LineInput(d, kFileNameField, ' ', name, allowed);
    OutLocal(d, "\r\n");
    if (k == kInputEsc || name.empty()) return;
    if (FileExists(d, name)) {
      CopyIntoDirectory(d, name, directory);
    } else {
      OutLocal(d, "\r@X0C" + LanguageText(d, kNoSuchFileText) + " " + name + "\r\n");
    }
  }
}

// The directory a message's attached files go into: the file-attach directory, the Unix time in
// hexadecimal and the node number, at most 80 characters ("C:\RA\ATTACH\3200A1F0.1").
std::string AttachDirectory(Door& d) {
  std::string directory = AddBackslash(d.session.config.AttachPath()) +
                          HexLong(static_cast<uint32_t>(UnixNow(d))) + "." + WordToText(d.session.node);
  return directory.substr(0, kAttachDirectoryMax);
}

// A caller uploads by Zmodem; in a local session the sysop copies files from the disk. What
// arrived is told by the directory afterwards, not by the transfer's result.
void ReceiveFiles(Door& d, const std::string& directory) {
  if (d.session.remote) {
    ZmodemReceive(d, directory);
  } else {
    CopyLocalFiles(d, directory);
  }
}

}  // namespace

void TakeFileAttach(Door& d, MessageBase& base) {
  if (!WantsAttach(d)) return;
  std::string directory = AttachDirectory(d);
  if (d.host.files->MakeDirectory(directory) != 0) {
    OutLine(d, "@X0CERROR CREATING DIRECTORY!");
    return;
  }
  ReceiveFiles(d, directory);
  if (d.host.files->RemoveDirectory(directory) == 0) {
    OutLine(d, "\r@X0CNOTHING ATTACHED!");
    return;
  }
  base.SetFileAttach(directory);
  // A path cut to fit the message would name another directory: then none is named.
  OutLine(d, base.AttachRefused() ? "\r@X0C Error accessing Message base, sorry!" : "\r@X0AATTACH SUCCESSFUL!");
}

}  // namespace veluna
