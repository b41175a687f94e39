/*
 * Fills d.config from one section of the control file in the program directory. ReadConfiguration
 * looks for the section's header, resets the settings and passes each further line to StoreKeyLine
 * until "[END]" or the end of the file. There the key is looked up in kKeys, whose store function
 * converts the cleaned value with the helpers and parsers of this file. Numbers out of range are
 * clamped and unknown keys are passed over, so a faulty line does not stop the reading.
 */
#include "door/configuration.h"

#include <algorithm>

#include "door_context.h"
#include "support/file_access.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxLine = 79;    // longer lines are read up to here
constexpr size_t kMaxValue = 100;
constexpr std::string_view kDoorMacro = "@DOOR\\";
constexpr uint8_t kSmallSquare = 254;

// A number of the file, held to the range of its field instead of wrapping.
int32_t NumberIn(std::string_view text, int32_t max) {
  return std::clamp<int32_t>(TextToLong(text), 0, max);
}
// Clamped before the cast: "300" gives 255 and "-5" gives 0.
uint8_t ByteOf(std::string_view text) { return static_cast<uint8_t>(NumberIn(text, 255)); }

std::string Cut(std::string_view text, size_t max) { return std::string(text.substr(0, max)); }

// Only the first character counts. The second argument is what an empty value stands for.
char CharOf(std::string_view value, char empty) { return value.empty() ? empty : value[0]; }

// The text before the first comma, removed from `rest` together with the comma. With no comma
// left the item is empty and `rest` stays for the last item.
std::string_view TakeItem(std::string_view& rest) {
  // From "1,2" the first call returns "1" and leaves "2"; a second call returns nothing and still
  // leaves "2". The views point into the caller's text, which has to outlive them.
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return {};
  std::string_view item = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return item;
}

// A key's value. `host_extra` is what the program directory put in for "@DOOR\" adds beyond the six
// characters it replaced: the BBS files' lengths count the value as written, so a long host
// directory does not cut the file name off the end.
struct Value {
  std::string text;
  // Stays 0 when there was no macro or the directory is no longer than the macro itself.
  size_t host_extra = 0;
};

// Length limits go through here so that the extra is counted in. With a directory of 20 characters
// the extra is 14, and a limit of 50 lets 64 characters pass.
std::string Text(const Value& v, size_t max) { return Cut(v.text, max + v.host_extra); }

using Store = void (*)(PageConfig&, const Value&);
// The name has to be in capitals, since the key from the file is put in capitals before the
// comparison.
struct Key {
  std::string_view name;
  Store store;
};

// Each entry assigns its setting outright, so a key given twice ends with the later value.
// Settings whose key does not occur keep the defaults of PageConfig.
const Key kKeys[] = {
    {"LOGFILE", [](PageConfig& c, const Value& v) { c.log_file = Text(v, kPageText); }},
    {"CHATPROGRAM", [](PageConfig& c, const Value& v) { c.chat_program = Text(v, kChatProgram); }},
    {"LEAVEMSGAREA", [](PageConfig& c, const Value& v) {
       // The clamp to 65535 keeps the cast to 16 bits from changing the number.
       c.leave_msg_area = static_cast<uint16_t>(NumberIn(v.text, 65535));
     }},
    {"INPUTANSI", [](PageConfig& c, const Value& v) { c.input_ansi = Text(v, kPageText); }},
    {"INPUTPOS", [](PageConfig& c, const Value& v) { c.input_pos = ParsePosition(v.text); }},
    {"INPUTCLR", [](PageConfig& c, const Value& v) { c.input_clr = ParseColourSet(v.text); }},
    {"INPUTLENGTH", [](PageConfig& c, const Value& v) { c.input_length = ByteOf(v.text); }},
    {"INPUTPATT", [](PageConfig& c, const Value& v) { c.input_patt = CharOf(v.text, ' '); }},
    {"INPUTPATTCLR", [](PageConfig& c, const Value& v) { c.input_patt_clr = ParseColourPair(v.text); }},
    {"PAGINGANSI", [](PageConfig& c, const Value& v) { c.paging_ansi = Text(v, kPageText); }},
    {"PAGEWINPOS", [](PageConfig& c, const Value& v) { c.page_win_pos = ParsePosition(v.text); }},
    {"PAGEWINLENGTH", [](PageConfig& c, const Value& v) { c.page_win_length = ByteOf(v.text); }},
    {"PAGEWINCHAR", [](PageConfig& c, const Value& v) {
       c.page_win_char = CharOf(v.text, static_cast<char>(kSmallSquare));
     }},
    {"PAGEWINCHARCLR", [](PageConfig& c, const Value& v) { c.page_win_char_clr = ParseColourPair(v.text); }},
    {"PAGETUNE", [](PageConfig& c, const Value& v) { c.page_tune = Text(v, kPageText); }},
    {"VIPTUNE", [](PageConfig& c, const Value& v) { c.vip_tune = Text(v, kPageText); }},
    {"SELECTANSI", [](PageConfig& c, const Value& v) { c.select_ansi = Text(v, kPageText); }},
    {"SELECTWINPOS", [](PageConfig& c, const Value& v) { c.select_win_pos = ParsePosition(v.text); }},
    {"SELECTWINWIDTH", [](PageConfig& c, const Value& v) { c.select_win_width = ByteOf(v.text); }},
    {"SELECTLBARCLR", [](PageConfig& c, const Value& v) { c.select_lbar_clr = ParseColourSet(v.text); }},
    {"SELECTNORMCLR", [](PageConfig& c, const Value& v) { c.select_norm_clr = ParseColourSet(v.text); }},
    {"SELECTEMERGENCY", [](PageConfig& c, const Value& v) { c.select_entries[0] = Text(v, kPageText); }},
    {"SELECTMSG2SYSOP", [](PageConfig& c, const Value& v) { c.select_entries[1] = Text(v, kPageText); }},
    {"SELECTQUIT", [](PageConfig& c, const Value& v) { c.select_entries[2] = Text(v, kPageText); }},
    {"EMERGENCYANSI", [](PageConfig& c, const Value& v) { c.emergency_ansi = Text(v, kPageText); }},
    {"EMERGENCYPWD", [](PageConfig& c, const Value& v) { c.emergency_pwd = Text(v, kPageText); }},
    {"EMPWDINPUTPOS", [](PageConfig& c, const Value& v) { c.em_pwd_input_pos = ParsePosition(v.text); }},
    {"EMPWDINPUTCLR", [](PageConfig& c, const Value& v) { c.em_pwd_input_clr = ParseColourSet(v.text); }},
    {"EMPWDINPUTLEN", [](PageConfig& c, const Value& v) { c.em_pwd_input_len = ByteOf(v.text); }},
    {"EMPWDPATT", [](PageConfig& c, const Value& v) { c.em_pwd_patt = CharOf(v.text, ' '); }},
    {"EMPWDPATTCLR", [](PageConfig& c, const Value& v) { c.em_pwd_patt_clr = ParseColourPair(v.text); }},
    {"EMERGENCYTUNE", [](PageConfig& c, const Value& v) { c.emergency_tune = Text(v, kPageText); }},
    {"EMPAGEDURATION", [](PageConfig& c, const Value& v) { c.em_page_duration = ByteOf(v.text); }},
    {"EMPWDFALSE", [](PageConfig& c, const Value& v) { c.em_pwd_false = Text(v, kPageText); }},
    {"OVERTRYANSI", [](PageConfig& c, const Value& v) { c.overtry_ansi = Text(v, kPageText); }},
    {"PAGEHOURSANSI", [](PageConfig& c, const Value& v) { c.page_hours_ansi = Text(v, kPageText); }},
    {"PAGEHOURSPOS", [](PageConfig& c, const Value& v) { c.page_hours_pos = ParsePosition(v.text); }},
    {"PAGEHOURSCLR", [](PageConfig& c, const Value& v) { c.page_hours_clr = ParseColourPair(v.text); }},
};

// One line of the file as the reader sees it: at most kMaxLine characters, cut before any ";".
bool ReadConfigLine(HostFile& file, std::string& line) {
  if (!file.ReadLine(line)) return false;
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  // Applies inside double quotes too, so a value cannot contain a semicolon. A line that starts
  // with one becomes empty and matches no key.
  if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.erase(semicolon);
  return true;
}

// Takes the line by value because it trims it. Only the line is put in capitals, so the section
// name has to be passed in capitals to match.
bool IsSectionHeader(std::string line, std::string_view section) {
  TrimSpaces(line);
  return UpperText(line) == "[" + std::string(section) + "]";
}

// Trimmed, with one double quote taken off each end, "@DOOR\" (first one, any case) made the
// program directory.
Value ValueText(const Door& d, std::string_view raw) {
  Value value{std::string(raw.substr(0, kMaxValue))};
  std::string& text = value.text;
  // Trimming comes before the quotes are removed, so blanks inside them survive. That is how a
  // single space can be given as a pattern character.
  TrimSpaces(text);
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  // The position is found in the capitalised copy but used in the original, which relies on both
  // having the same length.
  if (size_t at = UpperText(text).find(kDoorMacro); at != std::string::npos) {
    const std::string& dir = d.session.program_dir;
    // The macro's backslash is replaced with it, so the program directory has to end in its own
    // separator: with "C:\V\" the value "@DOOR\LOG.TXT" becomes "C:\V\LOG.TXT".
    text.replace(at, kDoorMacro.size(), dir);
    value.host_extra = dir.size() > kDoorMacro.size() ? dir.size() - kDoorMacro.size() : 0;
    text = Text(value, kMaxValue);
  }
  return value;
}

// Handles one line between the header and the end of the section, and tells the caller through
// end_of_section whether it was the closing one.
void StoreKeyLine(Door& d, const std::string& line, bool& end_of_section) {
  size_t equals = line.find('=');
  std::string key;
  // Without an equals sign the key stays empty, which matches no entry, and the whole line is kept
  // for the "[END]" test.
  std::string_view raw = line;
  if (equals != std::string::npos) {
    key = line.substr(0, equals);
    TrimSpaces(key);
    key = UpperText(key);
    raw = std::string_view(line).substr(equals + 1);
  }
  Value value = ValueText(d, raw);
  for (const Key& k : kKeys) {
    if (k.name == key) k.store(d.config, value);
  }
  // Compared without trimming, unlike the section header, so the closing line must not have blanks
  // around it. Its case does not matter.
  end_of_section = UpperText(raw) == "[END]";
}

}  // namespace

std::string ConfigurationPath(const Door& d) {
  return d.session.program_dir + "VELUNA!.CTL";
}

// If the file cannot be opened the error is reported, and if the section is missing nothing is
// said; in both cases the settings stay as they were.
void ReadConfiguration(Door& d, std::string_view section) {
  std::string path = ConfigurationPath(d);
  HostFile file;
  if (int error = d.host.files->Open(path, OpenMode::kReadOnly, file); error != 0) {
    ReportFileError(d, path, error, 1);
    return;
  }
  std::string line;
  bool found = false;
  while (!found && ReadConfigLine(file, line)) found = IsSectionHeader(line, section);
  if (!found) return;
  // Reset only once the section is found, so that no value of a section read earlier remains where
  // this one has no key. A section without "[END]" runs to the end of the file.
  d.config = PageConfig{};
  bool end_of_section = false;
  while (!end_of_section && ReadConfigLine(file, line)) StoreKeyLine(d, line, end_of_section);
}

// The calls of TakeItem consume the text from the left, so their order is the order in the file.
// The last colour takes whatever remains: from "1,2,3" the background is 1, the punctuation 2 and
// high 3, while the three between are converted from empty text.
ColourSet ParseColourSet(std::string_view value) {
  ColourSet set;
  set.background = ByteOf(TakeItem(value));
  set.punctuation = ByteOf(TakeItem(value));
  set.digits = ByteOf(TakeItem(value));
  set.capitals = ByteOf(TakeItem(value));
  set.small = ByteOf(TakeItem(value));
  set.high = ByteOf(value);
  return set;
}

// The file has the two numbers in the reverse order of the struct: "1,14" gives {14, 1}. A single
// number is the first member, and the second is then 0.
ColourPair ParseColourPair(std::string_view value) {
  size_t comma = value.find(',');
  if (comma == std::string_view::npos) return ColourPair{ByteOf(value), 0};
  return ColourPair{ByteOf(value.substr(comma + 1)), ByteOf(value.substr(0, comma))};
}

// Here the order is kept: "10,5" gives {10, 5}. A single number goes into the second member, so
// "5" gives {0, 5}.
ScreenPosition ParsePosition(std::string_view value) {
  size_t comma = value.find(',');
  if (comma == std::string_view::npos) return ScreenPosition{0, ByteOf(value)};
  return ScreenPosition{ByteOf(value.substr(0, comma)), ByteOf(value.substr(comma + 1))};
}

}  // namespace veluna
