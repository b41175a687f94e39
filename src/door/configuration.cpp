#include "door/configuration.h"

#include <algorithm>

#include "door_context.h"
#include "support/file_access.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxPath = 79;
constexpr size_t kMaxLine = 79;    // longer lines are read up to here
constexpr size_t kMaxValue = 100;
constexpr std::string_view kDoorMacro = "@DOOR\\";
constexpr uint8_t kSmallSquare = 254;

// A number of the file, held to the range of its field instead of wrapping.
int32_t NumberIn(std::string_view text, int32_t max) {
  return std::clamp<int32_t>(TextToLong(text), 0, max);
}
uint8_t ByteOf(std::string_view text) { return static_cast<uint8_t>(NumberIn(text, 255)); }

std::string Cut(std::string_view text, size_t max) { return std::string(text.substr(0, max)); }

char CharOf(std::string_view value, char empty) { return value.empty() ? empty : value[0]; }

// The text before the first comma, removed from `rest` together with the comma. With no comma
// left the item is empty and `rest` stays for the last item.
std::string_view TakeItem(std::string_view& rest) {
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return {};
  std::string_view item = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return item;
}

using Store = void (*)(PageConfig&, std::string_view);
struct Key {
  std::string_view name;
  Store store;
};

const Key kKeys[] = {
    {"LOGFILE", [](PageConfig& c, std::string_view v) { c.log_file = Cut(v, kPageText); }},
    {"CHATPROGRAM", [](PageConfig& c, std::string_view v) { c.chat_program = Cut(v, kChatProgram); }},
    {"LEAVEMSGAREA", [](PageConfig& c, std::string_view v) {
       c.leave_msg_area = static_cast<uint16_t>(NumberIn(v, 65535));
     }},
    {"INPUTANSI", [](PageConfig& c, std::string_view v) { c.input_ansi = Cut(v, kPageText); }},
    {"INPUTPOS", [](PageConfig& c, std::string_view v) { c.input_pos = ParsePosition(v); }},
    {"INPUTCLR", [](PageConfig& c, std::string_view v) { c.input_clr = ParseColourSet(v); }},
    {"INPUTLENGTH", [](PageConfig& c, std::string_view v) { c.input_length = ByteOf(v); }},
    {"INPUTPATT", [](PageConfig& c, std::string_view v) { c.input_patt = CharOf(v, ' '); }},
    {"INPUTPATTCLR", [](PageConfig& c, std::string_view v) { c.input_patt_clr = ParseColourPair(v); }},
    {"PAGINGANSI", [](PageConfig& c, std::string_view v) { c.paging_ansi = Cut(v, kPageText); }},
    {"PAGEWINPOS", [](PageConfig& c, std::string_view v) { c.page_win_pos = ParsePosition(v); }},
    {"PAGEWINLENGTH", [](PageConfig& c, std::string_view v) { c.page_win_length = ByteOf(v); }},
    {"PAGEWINCHAR", [](PageConfig& c, std::string_view v) {
       c.page_win_char = CharOf(v, static_cast<char>(kSmallSquare));
     }},
    {"PAGEWINCHARCLR", [](PageConfig& c, std::string_view v) { c.page_win_char_clr = ParseColourPair(v); }},
    {"PAGETUNE", [](PageConfig& c, std::string_view v) { c.page_tune = Cut(v, kPageText); }},
    {"VIPTUNE", [](PageConfig& c, std::string_view v) { c.vip_tune = Cut(v, kPageText); }},
    {"SELECTANSI", [](PageConfig& c, std::string_view v) { c.select_ansi = Cut(v, kPageText); }},
    {"SELECTWINPOS", [](PageConfig& c, std::string_view v) { c.select_win_pos = ParsePosition(v); }},
    {"SELECTWINWIDTH", [](PageConfig& c, std::string_view v) { c.select_win_width = ByteOf(v); }},
    {"SELECTLBARCLR", [](PageConfig& c, std::string_view v) { c.select_lbar_clr = ParseColourSet(v); }},
    {"SELECTNORMCLR", [](PageConfig& c, std::string_view v) { c.select_norm_clr = ParseColourSet(v); }},
    {"SELECTEMERGENCY", [](PageConfig& c, std::string_view v) { c.select_entries[0] = Cut(v, kPageText); }},
    {"SELECTMSG2SYSOP", [](PageConfig& c, std::string_view v) { c.select_entries[1] = Cut(v, kPageText); }},
    {"SELECTQUIT", [](PageConfig& c, std::string_view v) { c.select_entries[2] = Cut(v, kPageText); }},
    {"EMERGENCYANSI", [](PageConfig& c, std::string_view v) { c.emergency_ansi = Cut(v, kPageText); }},
    {"EMERGENCYPWD", [](PageConfig& c, std::string_view v) { c.emergency_pwd = Cut(v, kPageText); }},
    {"EMPWDINPUTPOS", [](PageConfig& c, std::string_view v) { c.em_pwd_input_pos = ParsePosition(v); }},
    {"EMPWDINPUTCLR", [](PageConfig& c, std::string_view v) { c.em_pwd_input_clr = ParseColourSet(v); }},
    {"EMPWDINPUTLEN", [](PageConfig& c, std::string_view v) { c.em_pwd_input_len = ByteOf(v); }},
    {"EMPWDPATT", [](PageConfig& c, std::string_view v) { c.em_pwd_patt = CharOf(v, ' '); }},
    {"EMPWDPATTCLR", [](PageConfig& c, std::string_view v) { c.em_pwd_patt_clr = ParseColourPair(v); }},
    {"EMERGENCYTUNE", [](PageConfig& c, std::string_view v) { c.emergency_tune = Cut(v, kPageText); }},
    {"EMPAGEDURATION", [](PageConfig& c, std::string_view v) { c.em_page_duration = ByteOf(v); }},
    {"EMPWDFALSE", [](PageConfig& c, std::string_view v) { c.em_pwd_false = Cut(v, kPageText); }},
    {"OVERTRYANSI", [](PageConfig& c, std::string_view v) { c.overtry_ansi = Cut(v, kPageText); }},
    {"PAGEHOURSANSI", [](PageConfig& c, std::string_view v) { c.page_hours_ansi = Cut(v, kPageText); }},
    {"PAGEHOURSPOS", [](PageConfig& c, std::string_view v) { c.page_hours_pos = ParsePosition(v); }},
    {"PAGEHOURSCLR", [](PageConfig& c, std::string_view v) { c.page_hours_clr = ParseColourPair(v); }},
};

// One line of the file as the reader sees it: at most kMaxLine characters, cut before any ";".
bool ReadConfigLine(HostFile& file, std::string& line) {
  if (!file.ReadLine(line)) return false;
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.erase(semicolon);
  return true;
}

bool IsSectionHeader(std::string line, std::string_view section) {
  TrimSpaces(line);
  return UpperText(line) == "[" + std::string(section) + "]";
}

// Trimmed, with one double quote taken off each end, "@DOOR\" (first one, any case) made the
// program directory.
std::string ValueText(const Door& d, std::string_view raw) {
  std::string value(raw.substr(0, kMaxValue));
  TrimSpaces(value);
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (!value.empty() && value.back() == '"') value.pop_back();
  if (size_t at = UpperText(value).find(kDoorMacro); at != std::string::npos) {
    value.replace(at, kDoorMacro.size(), d.session.program_dir);
    if (value.size() > kMaxValue) value.resize(kMaxValue);
  }
  return value;
}

void StoreKeyLine(Door& d, const std::string& line, bool& end_of_section) {
  size_t equals = line.find('=');
  std::string key;
  std::string_view raw = line;
  if (equals != std::string::npos) {
    key = line.substr(0, equals);
    TrimSpaces(key);
    key = UpperText(key);
    raw = std::string_view(line).substr(equals + 1);
  }
  std::string value = ValueText(d, raw);
  for (const Key& k : kKeys) {
    if (k.name == key) k.store(d.config, value);
  }
  end_of_section = UpperText(raw) == "[END]";
}

}  // namespace

std::string ConfigurationPath(const Door& d) {
  return Cut(d.session.program_dir + "VELUNA!.CTL", kMaxPath);
}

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
  d.config = PageConfig{};
  bool end_of_section = false;
  while (!end_of_section && ReadConfigLine(file, line)) StoreKeyLine(d, line, end_of_section);
}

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

ColourPair ParseColourPair(std::string_view value) {
  size_t comma = value.find(',');
  if (comma == std::string_view::npos) return ColourPair{ByteOf(value), 0};
  return ColourPair{ByteOf(value.substr(comma + 1)), ByteOf(value.substr(0, comma))};
}

ScreenPosition ParsePosition(std::string_view value) {
  size_t comma = value.find(',');
  if (comma == std::string_view::npos) return ScreenPosition{0, ByteOf(value)};
  return ScreenPosition{ByteOf(value.substr(0, comma)), ByteOf(value.substr(comma + 1))};
}

}  // namespace veluna
