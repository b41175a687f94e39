// The sample's plain text files: the door's configuration, the VIP list, the page tunes and
// the animated Enter prompts. Lines end in CR LF, as the BBS's own text files do.
#include <string>
#include <vector>

#include "mkbbs/sample_parts.h"

namespace veluna::sample_bbs {
namespace fs = std::filesystem;

namespace {

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Position(FieldPosition p) {
  return std::to_string(p.column) + "," + std::to_string(p.row);
}

// Keys are padded to one column so the file reads as a table; every line stays within the 79
// characters the door reads of a line.
std::string Key(const std::string& key, const std::string& value) {
  std::string line = key;
  line.resize(16, ' ');
  return line + "= " + value;
}

std::string DoorFile(const char* name) { return std::string("@DOOR\\") + name; }

std::string Configuration(const SampleBbsOptions& o) {
  return DosLines({
      "; Settings of the paging door of The Quiet Lighthouse.",
      "; @DOOR\\ stands for the door's own directory. Colour pairs and colour sets",
      "; give the background first: a set is background, punctuation, digits,",
      "; capitals, small letters, characters 128 and up. Quotes keep blanks.",
      "",
      "[DEFINITIONS]",
      Key("LOGFILE", DoorFile(kDoorLog)),
      Key("CHATPROGRAM", "INTERNAL        ; or an external chat command"),
      Key("LEAVEMSGAREA", std::to_string(o.leave_message_area) + "               ; 0: no message entry"),
      "",
      "; The reason for the page",
      Key("INPUTANSI", DoorFile(kReasonScreen)),
      Key("INPUTPOS", Position(kReasonField)),
      Key("INPUTCLR", "1,14,10,15,7,11"),
      Key("INPUTLENGTH", std::to_string(kReasonLength)),
      Key("INPUTPATT", "\xFA"),
      Key("INPUTPATTCLR", "1,8"),
      "",
      "; The page itself",
      Key("PAGINGANSI", DoorFile(kPagingScreen)),
      Key("PAGEWINPOS", Position(kPageBar)),
      Key("PAGEWINLENGTH", std::to_string(kPageBarLength)),
      Key("PAGEWINCHAR", "\xDB"),
      Key("PAGEWINCHARCLR", "0,14"),
      Key("PAGETUNE", DoorFile(kPageTune)),
      Key("VIPTUNE", DoorFile(kVipTune)),
      "",
      "; The menu when nobody answered",
      Key("SELECTANSI", DoorFile(kSelectScreen)),
      Key("SELECTWINPOS", Position(kMenu)),
      Key("SELECTWINWIDTH", std::to_string(kMenuWidth)),
      Key("SELECTLBARCLR", "1,14,14,15,15,15"),
      Key("SELECTNORMCLR", "0,7,7,11,3,3"),
      Key("SELECTEMERGENCY", "Emergency page"),
      Key("SELECTMSG2SYSOP", "Leave the sysop a letter"),
      Key("SELECTQUIT", "Back to the BBS"),
      "",
      "; The emergency page",
      Key("EMERGENCYANSI", DoorFile(kEmergencyScreen)),
      Key("EMERGENCYPWD", o.emergency_password),
      Key("EMPWDINPUTPOS", Position(kPasswordField)),
      Key("EMPWDINPUTCLR", "0,12,12,12,12,12"),
      Key("EMPWDINPUTLEN", std::to_string(kPasswordLength)),
      Key("EMPWDPATT", "\xFA"),
      Key("EMPWDPATTCLR", "0,8"),
      Key("EMERGENCYTUNE", DoorFile(kEmergencyTune)),
      Key("EMPAGEDURATION", "15"),
      Key("EMPWDFALSE", std::string(kWrongPassword)),
      "",
      "; Refusals",
      Key("OVERTRYANSI", DoorFile(kOverTryScreen)),
      Key("PAGEHOURSANSI", DoorFile(kPageHoursScreen)),
      Key("PAGEHOURSPOS", Position(kPageHoursList)),
      Key("PAGEHOURSCLR", "0,14"),
      "[END]",
  });
}

// Names, or handles, whose pages play the VIP tune; one a line, compared without regard to case.
std::string VipList() { return DosLines({kVipName, "Harbourmaster Jo"}); }

struct TextFile {
  const char* name;
  std::vector<std::string> lines;
};

// TONE frequency duration: Hz and hundredths of a second; a frequency below 19 is a timed rest
// that the door keeps too. WAIT lines rest only in the tune player.
const std::vector<TextFile> kTunes = {
    {kPageTune,
     {"; Page tune: a rising call of three notes, then a rest.",
      "TONE 523 18", "TONE 659 18", "TONE 784 30", "TONE 0 40"}},
    {kVipTune,
     {"; VIP tune: a short fanfare.",
      "TONE 784 12", "TONE 988 12", "TONE 1175 12", "TONE 1568 36", "TONE 0 20", "WAIT 30"}},
    {kEmergencyTune,
     {"; Emergency tune: a two-tone siren.", "TONE 1400 9", "TONE 1850 9"}},
};

// PROMPTS\PROMPT.n: a header "frames bounce delay column", then one frame a line.
std::vector<std::string> MovingMarkPrompt() {
  std::vector<std::string> lines = {"8 YES 2 20"};
  for (int i = 0; i < 8; ++i)
    lines.push_back(std::string(i, ' ') + "@X0E\xFE" + std::string(7 - i, ' ') +
                    " @X0FPress [Enter] to go on");
  return lines;
}

const std::vector<std::vector<std::string>> kPrompts = {
    MovingMarkPrompt(),
    {"4 NO 3 28", "@X08Press [Enter] to go on", "@X07Press [Enter] to go on",
     "@X0FPress [Enter] to go on", "@X07Press [Enter] to go on"},
    {"4 NO 2 27", "@X0B|@X07 Press [Enter] to go on", "@X0B/@X07 Press [Enter] to go on",
     "@X0B-@X07 Press [Enter] to go on", "@X0B\\@X07 Press [Enter] to go on"},
};

}  // namespace

bool WriteTextFiles(const Plan& plan, std::string& error) {
  const SampleBbsLayout& l = plan.layout;
  bool ok = WriteWholeFile(l.door_dir / "VELUNA!.CTL", Configuration(plan.options), error) &&
            WriteWholeFile(l.system_dir / "VIP.CTL", VipList(), error);
  for (const TextFile& tune : kTunes)
    ok = ok && WriteWholeFile(l.door_dir / tune.name, DosLines(tune.lines), error);
  for (size_t i = 0; i < kPrompts.size(); ++i) {
    fs::path file = l.system_dir / "PROMPTS" / ("PROMPT." + std::to_string(i + 1));
    ok = ok && WriteWholeFile(file, DosLines(kPrompts[i]), error);
  }
  return ok;
}

}  // namespace veluna::sample_bbs
