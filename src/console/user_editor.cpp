/*
 * Lets the sysop edit the session's copy of the caller's record in a form on the local screen.
 * EditUserRecord first shows a remote caller one line of text, then reads the language and
 * protocol names, paints the form and hands over to EditLoop. The loop turns each key into a move
 * between fields or a call of EditField, which writes straight into the session. After an edit the
 * values and the status area are painted again from there. So there is no undo: Esc leaves the
 * loop but keeps what was changed.
 */
#include "console/user_editor.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/field_editor.h"
#include "console/local_keys.h"
#include "console/status_area.h"
#include "console/user_form.h"
#include "door_context.h"
#include "platform/keyboard.h"
#include "support/crc.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/char_set.h"
#include "term/codes.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr uint16_t kSysopBusyText = 72;
// The limit of 15 counts named languages only. The second number cuts the line that stands in for
// the list when LANGUAGE.RA cannot be opened.
constexpr size_t kMaxLanguages = 15, kLanguageName = 20;
constexpr uint8_t kValueColour = 0x0F;
constexpr uint8_t kEnter = key::CharacterOf(key::kEnter), kEsc = key::CharacterOf(key::kEsc);
constexpr uint8_t kFlagSet = 0xFB, kFlagClear = 0xFA;

struct Protocol {
  std::string name;
  uint8_t key;
};

// Read once per run of the editor. The protocol list always holds at least the "none" entry, which
// EditField needs for its modulo.
struct Lists {
  std::vector<std::string> languages;
  std::vector<Protocol> protocols;
};

std::vector<std::string> ReadLanguages(Door& d) {
  SharedFile file;
  if (!OpenShared(d, file, d.session.system_dir + "LANGUAGE.RA", LanguageRecord::kSize, OpenMode::kReadOnly)) {
    return {std::string("LANGUAGE.RA NOT FOUND!").substr(0, kLanguageName)};
  }
  std::vector<std::string> names;
  LanguageRecord record;
  // A read that does not deliver a whole record ends the list just as the end of the file does, so
  // a partial last record is dropped.
  while (names.size() < kMaxLanguages && file.file.ReadExact(record.Data(), LanguageRecord::kSize) == 0) {
    if (!record.Name().empty()) names.push_back(record.Name());
  }
  return names;
}

std::vector<Protocol> ReadProtocols(Door& d) {
  struct BuiltIn {
    std::string_view name;
    uint8_t key;
  };
  static constexpr std::array<BuiltIn, 6> kBuiltIn = {{{"Xmodem", 'X'},
                                                       {"Xmodem/1K", '1'},
                                                       {"Xmodem/1K-g", 'Q'},
                                                       {"Ymodem", 'Y'},
                                                       {"Ymodem-g", 'G'},
                                                       {"Zmodem", 'Z'}}};
  std::vector<Protocol> list;
  for (size_t i = 0; i < kBuiltIn.size(); ++i) {
    // The position in kBuiltIn is also the index the configuration is asked with, so the order of
    // the table must not change. Availability 2 offers the protocol only on an error-free
    // connection.
    const uint8_t availability = d.session.config.ProtocolAvailability(static_cast<int>(i));
    if (availability == 1 || (availability == 2 && d.session.exit_info.ErrorFree())) list.push_back({std::string(kBuiltIn[i].name), kBuiltIn[i].key});
  }
  const std::string name = d.session.system_dir + "PROTOCOL.RA";
  if (FileExists(d, name)) {
    // The buffer holds all records of the file as one block and starts out zeroed. It is cut into
    // single records below.
    std::vector<uint8_t> buffer(ProtocolRecord::kSize * ProtocolRecord::kCount);
    ReadFirstRecord(d, name, buffer);
    ProtocolRecord record;
    for (size_t i = 0; i < ProtocolRecord::kCount; ++i) {
      std::copy_n(buffer.begin() + i * ProtocolRecord::kSize, ProtocolRecord::kSize, record.bytes.begin());
      if (record.Attribute() == 1) list.push_back({record.Name(), record.Key()});
    }
  }
  // Key 0 stands for no default protocol. Being last, it also closes the cycle: the next step goes
  // back to the first protocol.
  list.push_back({"none", 0});
  return list;
}

// Gives the position of the record's protocol key in the list, or -1 when no entry has that key,
// for example after the protocol was disabled. With a key that occurs twice the first entry wins.
int ProtocolIndex(const Door& d, const Lists& lists) {
  const uint8_t key = d.session.user.DefaultProtocol();
  for (size_t i = 0; i < lists.protocols.size(); ++i) {
    if (lists.protocols[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

// The three texts are padded to the same seven characters, so that a shorter one wipes out a
// longer one already on the screen. The date formats below are padded for the same reason.
std::string_view SexText(uint8_t sex) {
  switch (sex) {
    case 1: return "Male   ";
    case 2: return "Female ";
    default: return "Unknown";
  }
}

std::string_view DateFormatText(uint8_t format) {
  static constexpr std::array<std::string_view, 4> kFormats = {"DD-MM-YY ", "MM-DD-YY ", "YY-MM-DD ", "DD-Mmm-YY"};
  return format >= 1 && format <= 4 ? kFormats[format - 1] : "";
}

bool AttributeBit(const UserRecord& u, const FormField& f) {
  const uint8_t value = f.byte == 1 ? u.Attribute() : u.Attribute2();
  return (value >> f.bit) & 1;
}

void ToggleAttributeBit(UserRecord& u, const FormField& f) {
  const uint8_t mask = static_cast<uint8_t>(1u << f.bit);
  if (f.byte == 1) {
    u.SetAttribute(u.Attribute() ^ mask);
  } else {
    u.SetAttribute2(u.Attribute2() ^ mask);
  }
}

// --- Showing ---

void WriteAt(Door& d, const FormField& f, std::string_view text) {
  Screen& s = *d.host.screen;
  s.GotoXY(f.value_at, f.row);
  s.Write(text);
}

std::string ValueText(Door& d, const Lists& lists, const FormField& f) {
  const UserRecord& u = d.session.user;
  switch (f.kind) {
    case FieldKind::kText:
    case FieldKind::kDateTime: return f.text_get(u);
    // As long as the "New pw (y/n)?" prompt, 13 characters, so the next ShowValues covers the
    // prompt completely.
    case FieldKind::kPassword: return "NOT ViSiBLE  ";
    case FieldKind::kByte:
    case FieldKind::kWord: return std::to_string(f.number_get(u));
    // The record keeps these as unsigned 32-bit values, but they are shown and edited as signed:
    // 0xFFFFFFFF appears as -1 and is stored back with the same bits.
    case FieldKind::kLong: return LongToText(static_cast<int32_t>(f.number_get(u)));
    case FieldKind::kFlagSet: return FlagText(static_cast<uint8_t>(f.number_get(u)));
    case FieldKind::kSex: return std::string(SexText(u.Sex()));
    case FieldKind::kProtocol: {
      const int index = ProtocolIndex(d, lists);
      if (index < 0) return "";
      std::string name = lists.protocols[index].name;
      name.resize(15, ' ');
      return name;
    }
    case FieldKind::kLanguage: {
      const size_t n = u.Language();
      // Languages are numbered from 1, and 0 or a number past the end of the list shows no name.
      // The name is cut to ten characters.
      const std::string name = n >= 1 && n <= lists.languages.size() ? lists.languages[n - 1] : "";
      return name.substr(0, 10) + "     ";
    }
    case FieldKind::kDateFormat: return std::string(DateFormatText(u.DateFormat()));
    case FieldKind::kTimeLeft: return std::to_string(d.session.minutes_left);
    case FieldKind::kAttribute: return std::string(1, static_cast<char>(AttributeBit(u, f) ? kFlagSet : kFlagClear));
  }
  return "";
}

// Repaints all values, not just the edited one. The highlight survives this, because the bar ends
// at the dot left of a value, or starts right of it for attribute flags.
void ShowValues(Door& d, const Lists& lists) {
  Screen& s = *d.host.screen;
  s.SetTextAttr(kValueColour);
  for (const FormField& f : FormFields()) WriteAt(d, f, ValueText(d, lists, f));
}

void DrawForm(Door& d) {
  Screen& s = *d.host.screen;
  s.SetTextAttr(s.TextAttr() & 0x0F);  // black background
  s.ClrScr();
  const FormImage& image = UserFormImage();
  // Rows and columns count from 1, the image from 0. The copy covers all 25 rows, so the status
  // area has to be drawn after it.
  for (int row = 1; row <= kFormRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      s.Put(row, column, image[(row - 1) * Screen::kColumns + (column - 1)]);
    }
  }
  DrawStatusArea(d);
}

// --- Editing one field ---

void EditPassword(Door& d, const FormField& f) {
  WriteAt(d, f, "New pw (y/n)?");
  // Other keys are ignored until the question is answered. N and Esc leave the password as it is.
  for (;;) {
    const uint8_t ch = key::CharacterOf(ReadLocalKey(d));
    if (ch == 'N' || ch == 'n' || ch == kEsc) return;
    if (ch == 'Y' || ch == 'y') break;
  }
  std::string password;
  d.host.screen->GotoXY(f.value_at, f.row);
  EditText(d, password, 15, PrintableCharacters(), true);
  // An empty entry keeps the old password. Only a checksum goes into the record, which is why the
  // form cannot show the password.
  if (!password.empty()) d.session.user.SetPasswordCrc(UpperNameCrc32(password));
}

void EditTimeLeft(Door& d) {
  DoorSession& s = d.session;
  int16_t minutes = static_cast<int16_t>(s.minutes_left);
  EditInteger(d, minutes);
  // Minutes left cannot go below nothing.
  const int new_minutes = std::max<int>(minutes, 0);
  // The adjustment moves by the same difference as the minutes left. With 30 minutes left and 45
  // entered it grows by 15; with -5 entered the new value is 0 and it drops by 30. It must be
  // computed before minutes_left is overwritten.
  s.time_adjustment = static_cast<int16_t>(s.time_adjustment + new_minutes - s.minutes_left);
  s.minutes_left = static_cast<uint16_t>(new_minutes);
}

// Each editor works on a variable of its exact type, so the value is copied out, edited and stored
// back through the field's accessors.
void EditNumber(Door& d, const FormField& f) {
  UserRecord& u = d.session.user;
  switch (f.kind) {
    case FieldKind::kByte: {
      uint8_t value = static_cast<uint8_t>(f.number_get(u));
      EditByte(d, value);
      f.number_set(u, value);
      break;
    }
    case FieldKind::kWord: {
      uint16_t value = static_cast<uint16_t>(f.number_get(u));
      EditWord(d, value);
      f.number_set(u, value);
      break;
    }
    default: {
      int32_t value = static_cast<int32_t>(f.number_get(u));
      EditLong(d, value);
      f.number_set(u, static_cast<uint32_t>(value));
      break;
    }
  }
}

void EditField(Door& d, Lists& lists, const FormField& f) {
  UserRecord& u = d.session.user;
  d.host.screen->GotoXY(f.value_at, f.row);
  switch (f.kind) {
    case FieldKind::kText: {
      std::string text = f.text_get(u);
      EditText(d, text, f.width, PrintableCharacters());
      f.text_set(u, text);
      break;
    }
    case FieldKind::kDateTime: {
      std::string text = f.text_get(u);
      EditDateTime(d, text);
      f.text_set(u, text);
      break;
    }
    case FieldKind::kPassword: EditPassword(d, f); break;
    case FieldKind::kByte:
    case FieldKind::kWord:
    case FieldKind::kLong: EditNumber(d, f); break;
    case FieldKind::kFlagSet: {
      HighlightField(d, f, false);
      d.host.screen->GotoXY(f.value_at, f.row);
      uint8_t flags = static_cast<uint8_t>(f.number_get(u));
      EditFlagSet(d, flags);
      f.number_set(u, flags);
      // EditLoop moves the bar only when the current field changes, so it has to be back on before
      // this returns.
      HighlightField(d, f, true);
      break;
    }
    // Cycles 0, 1, 2 and back to 0; a value above 2 also becomes 0.
    case FieldKind::kSex: u.SetSex(u.Sex() > 1 ? 0 : static_cast<uint8_t>(u.Sex() + 1)); break;
    case FieldKind::kProtocol: {
      // An unknown key has index -1, so the step lands on entry 0, the first protocol.
      const int next = (ProtocolIndex(d, lists) + 1) % static_cast<int>(lists.protocols.size());
      u.SetDefaultProtocol(lists.protocols[next].key);
      break;
    }
    case FieldKind::kLanguage:
      // Cycles from 1 to the number of languages: with three of them, 3 goes to 1, and 0 also goes
      // to 1.
      u.SetLanguage(u.Language() >= lists.languages.size() ? 1 : static_cast<uint8_t>(u.Language() + 1));
      break;
    case FieldKind::kDateFormat:
      // Cycles 1 to 4; 0 and values above 4 go to 1.
      u.SetDateFormat(u.DateFormat() > 3 ? 1 : static_cast<uint8_t>(u.DateFormat() + 1));
      break;
    case FieldKind::kTimeLeft: EditTimeLeft(d); break;
    case FieldKind::kAttribute: {
      ToggleAttributeBit(u, f);
      Screen& s = *d.host.screen;
      s.Put(f.row, f.value_at, {AttributeBit(u, f) ? kFlagSet : kFlagClear, s.At(f.row, f.value_at).attr});
      break;
    }
  }
}

// The caller's emulation follows the edited attribute bits at once.
void TakeEmulation(Door& d) {
  DoorSession& s = d.session;
  s.ansi = s.user.Ansi();
  s.avatar = s.user.Avatar();
}

void TellCallerSysopIsBusy(Door& d) {
  const int rows = d.session.screen_rows;
  GotoXY(d, 1, rows);
  Screen& s = *d.host.screen;
  const int window_rows = s.WindowBottom() - s.WindowTop() + 1;
  // The caller's screen can have more rows than the local window. With 50 rows there and 23 here,
  // the local cursor is put on row 23 while the caller's stays on row 50.
  if (rows > window_rows) s.GotoXY(1, window_rows);
  d.term.cached_foreground = 0;
  SetColour(d, 15);
  OutText(d, LanguageText(d, kSysopBusyText));
  ClearToEndOfLine(d);
}

// The current number must always belong to a field, since FindFormField's result is used without a
// null check. It starts at 1, and NextFormField leads from one existing field to another.
void EditLoop(Door& d, Lists& lists) {
  Screen& s = *d.host.screen;
  ShowValues(d, lists);
  int current = 1;
  HighlightField(d, *FindFormField(current), true);
  for (;;) {
    s.GotoXY(1, StatusRow(d) - 1);
    const uint16_t key = ReadLocalKey(d);
    const uint8_t ch = key::CharacterOf(key);
    const FormField& field = *FindFormField(current);
    if (ch == kEsc) return;
    // Space acts like Enter on attribute flags only; on other fields it does nothing.
    if (ch == kEnter || (ch == ' ' && field.kind == FieldKind::kAttribute)) {
      EditField(d, lists, field);
      TakeEmulation(d);
      ShowValues(d, lists);
      DrawStatusArea(d);
    } else if (ch == 0) {
      // Cursor keys arrive with character 0 and are told apart by their scan code. A key that
      // NextFormField does not know returns the same number, and nothing is repainted.
      const int next = NextFormField(current, key::ScanOf(key));
      if (next != current) {
        HighlightField(d, field, false);
        HighlightField(d, *FindFormField(next), true);
        current = next;
      }
    }
  }
}

}  // namespace

void EditUserRecord(Door& d) {
  if (d.session.remote) TellCallerSysopIsBusy(d);
  Lists lists{ReadLanguages(d), ReadProtocols(d)};
  DrawForm(d);
  EditLoop(d, lists);
  // Unlike the emulation, which follows every edit, a changed screen length takes effect only when
  // the editor is left.
  d.session.screen_rows = d.session.user.ScreenLength();
}

}  // namespace veluna
