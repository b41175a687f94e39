// The text macro expander: "@X" colours, "@CLS@", "@Y" prompt files, control-F and control-K
// values, and the control characters that wait, pause or beep; the language file's prompts.
#include "term/codes.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "door_context.h"
#include "session/exit.h"
#include "session/time_limits.h"
#include "support/date_time.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/display_file.h"
#include "term/interpreter.h"
#include "term/key_wait.h"
#include "term/output.h"
#include "term/prompt_file.h"

namespace veluna {

namespace {

// The "@" introducer is kept as 0, not as its character code; Introducer turns it back into "@".
// Control-F and control-K are kept as their own codes.
constexpr uint8_t kAt = 0, kCtrlF = 6, kCtrlK = 11;
// Characters beyond this many are dropped while the code stays open, so an unterminated name
// cannot grow the buffer without end.
constexpr size_t kMaxCollected = 70;
// A count word followed by 664 index words: 2 + 2 * 664 = 1330 bytes.
constexpr size_t kLanguageHeader = 1330;
constexpr int kLanguageIndexEntries = 664;
// Counts the colour byte too, so at most 255 characters of text remain.
constexpr size_t kMaxPromptRecord = 256;

// Leaves field_width alone: IdleChar sets it to 2 whenever a control-F or control-K code starts.
void Reset(ExpanderState& e) {
  e.introducer = kAt;
  e.state = 0;
  e.collected.clear();
}

void Collect(ExpanderState& e, uint8_t c) {
  if (e.collected.size() < kMaxCollected) e.collected += static_cast<char>(c);
}

// The introducer as it stands in the text, for codes emitted literally.
std::string Introducer(const ExpanderState& e) {
  return e.introducer == kAt ? std::string("@") : std::string(1, static_cast<char>(e.introducer));
}

// Emits the code as it was written and starts over.
std::string Literal(ExpanderState& e, std::string_view code_letter) {
  // The text must be put together before Reset, which clears both the introducer and the collected
  // characters.
  std::string text = Introducer(e) + std::string(code_letter) + e.collected;
  Reset(e);
  return text;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

std::string Num(int32_t value) { return LongToText(value); }

// The characters that start a code or act (wait, pause, beep) when no code is being collected;
// every other one passes unchanged.
bool ActsWhenIdle(uint8_t c) {
  // Keep this list in step with the switch in IdleChar. A character added only here would land in
  // that switch's default and pause; one added only there would never act, as IdleChar and
  // PassingRun both ask this function first.
  switch (c) {
    case '@':
    case 1:
    case 4:
    case 5:
    case kCtrlF:
    case 7:
    case kCtrlK:
    case 23: return true;
    default: return false;
  }
}

std::string IdleChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  if (!ActsWhenIdle(c)) return std::string(1, static_cast<char>(c));
  switch (c) {
    case '@':
      Reset(e);
      e.state = 1;
      return {};
    case 1:
      WaitForEnter(d);
      return {};
    case 4:
      // Codes 4 and 5 set and clear bit 2 of the user's attribute byte, the bit that control-F "Y"
      // reports.
      d.session.user.SetAttribute(d.session.user.Attribute() | 0x04);
      return {};
    case 5:
      d.session.user.SetAttribute(d.session.user.Attribute() & ~0x04);
      return {};
    case kCtrlF:
    case kCtrlK:
      Reset(e);
      e.introducer = c;
      e.state = 1;
      // 2 means no fixed width. Each "." after the introducer adds one, so the first width
      // FitToWidth acts on is 3, from a single dot.
      e.field_width = 2;
      return {};
    case 7:
      // A remote caller gets the bell character itself; a local session gets a speaker tone of 4 *
      // 55 = 220 ms.
      if (d.session.remote) {
        SendRemote(d, "\a");
      } else {
        Beep(d, 1200, 4 * kTickMs, 0);
      }
      return {};
    default:  // 23: a pause
      // 18 ticks of 55 ms, 990 ms in all.
      DelayTicks(d, 18);
      return {};
  }
}

// Handles what follows "@". "X" or "Y" counts as a code letter only in first place and moves on to
// the colour or the prompt range; otherwise the characters must spell "CLS@".
std::string AtCodeChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  if ((c == 'X' || c == 'Y') && e.collected.empty()) {
    e.state = c == 'X' ? 2 : 3;
    return {};
  }
  if (c == 'X' || c == 'Y') return {};
  Collect(e, c);
  static constexpr std::string_view kCls = "CLS@";
  // Compares only as much of "CLS@" as has been collected, so a mismatch shows at once: "@CA"
  // comes out unchanged at the "A", and "@@" at the second "@", which then starts no code of its
  // own.
  if (kCls.substr(0, e.collected.size()) != e.collected) return Literal(e, "");
  if (e.collected.size() == kCls.size()) {
    Reset(e);
    ClearScreen(d);
  }
  return {};
}

// Two hex digits, background first, after "@X" or control-K "[".
std::string ColourChar(Door& d, uint8_t c, std::string_view code) {
  ExpanderState& e = d.term.expander;
  // Collected before it is checked, so that a wrong character is part of the literal text: "@X1G"
  // comes out whole.
  Collect(e, c);
  if (HexValue(c) < 0) return Literal(e, code);
  if (e.collected.size() < 2) return {};
  // The first digit is the high half: "1E" gives 14 + 16 * 1 = 30, the attribute 1Eh.
  int colour = HexValue(e.collected[1]) + 16 * HexValue(e.collected[0]);
  Reset(e);
  SetColour(d, static_cast<uint8_t>(colour));
  return {};
}

// "@Y" nnn-mmm: a prompt file at random from the range.
std::string PromptRangeChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  Collect(e, c);
  // The position counts the character just collected, so the "-" must be the fourth of seven.
  // "012-034" gives first 12 and last 34; "01x" fails at its third character and is emitted as
  // "@Y01x".
  size_t pos = e.collected.size();
  if (pos == 4 ? c != '-' : !IsDigit(c)) return Literal(e, "Y");
  if (pos < 7) return {};
  // Prompt file numbers are bytes: a larger number stands for the last one.
  auto first = static_cast<uint8_t>(std::min<uint16_t>(TextToWord(e.collected.substr(0, 3)), 255));
  auto last = static_cast<uint8_t>(std::min<uint16_t>(TextToWord(e.collected.substr(4, 3)), 255));
  // The expander starts over before the prompt is shown, since the prompt's own text may contain
  // codes and would otherwise be collected into this one. Both numbers have been taken out by
  // then.
  Reset(e);
  ShowPrompt(d, first, true, last);
  return {};
}

// Control-K "]" nnn: a language prompt.
std::string LanguagePromptChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  Collect(e, c);
  if (!IsDigit(c)) return Literal(e, "]");
  if (e.collected.size() < 3) return {};
  uint16_t n = TextToWord(e.collected);
  Reset(e);
  // Counts this prompt as one level of nesting until OutText returns, so a prompt that names
  // itself comes to an end. When the limit is reached the code vanishes without any text.
  const NestedShow nested(d);
  if (nested.Allowed()) OutText(d, LanguageText(d, n));
  return {};
}

// Control-K "!" name "|": a display file of the text directory.
std::string FileNameChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  if (c == '|') {
    // Twelve characters hold a name of eight, the dot and an extension of three; the rest is
    // ignored. The name is copied before Reset empties the buffer.
    std::string name = e.collected.substr(0, 12);
    Reset(e);
    DisplayFile(d, d.session.text_dir + name);
    return {};
  }
  Collect(e, c);
  // A control character or a code above 127 ends the name and gives the whole code back as text,
  // that character included while the buffer has room.
  if (c < 32 || c > 127) return Literal(e, "!");
  return {};
}

// The name in record (number - 1) of a group or area file of the system directory.
template <typename Record>
std::string RecordName(Door& d, std::string_view file, uint16_t number, std::string_view none) {
  // Record numbers start at 1 and 0 means no group or area; the test also keeps number - 1 from
  // wrapping round to 65535.
  if (number == 0) return std::string(none);
  Record record;
  ReadRecord(d, d.session.system_dir + std::string(file), record.Span(), static_cast<uint16_t>(number - 1));
  return record.Name();
}

std::string DateFormatText(uint8_t format) {
  // Any number other than 1, 3 and 4 reads as the month-first format.
  switch (format) {
    case 1: return "DD-MM-YY";
    case 3: return "YY-MM-DD";
    case 4: return "DD-Mmm-YY";
    default: return "MM-DD-YY";
  }
}

std::string FirstName(const std::string& name) {
  // A name without a space gives an empty text, not the whole name.
  size_t space = name.find(' ');
  return space == std::string::npos ? std::string() : name.substr(0, space);
}

// A macro's value; a language prompt's value carries its colour as an "@X" code in front.
struct Value {
  // Deliberately not explicit: the value functions below return plain strings, which become
  // unflagged values. Only Prompt sets the flag, so "@X" at the start of a user's name or city is
  // never carried out as a colour.
  Value(std::string value = {}, bool is_prompt = false) : text(std::move(value)), prompt(is_prompt) {}
  std::string text;
  bool prompt;
};

Value Prompt(std::string text) { return Value{std::move(text), true}; }

// Control-F: values about the caller. nullopt: not a code.
std::optional<Value> CallerValue(Door& d, uint8_t c) {
  const UserRecord& u = d.session.user;
  const uint8_t a1 = u.Attribute(), a2 = u.Attribute2();
  switch (c) {
    case '!': return std::string(1, static_cast<char>(u.DefaultProtocol()));
    case '#': return RecordName<GroupRecord>(d, "fgroups.ra", u.FileGroup(), "Not available");
    case '$': return u.AddressLine(0);
    case '%': return u.AddressLine(1);
    case '&': return u.AddressLine(2);
    // Prompts 651 to 653 stand for the values 0 to 2; a larger value gives an empty text.
    case '\'': return Prompt(u.Sex() <= 2 ? LanguageText(d, static_cast<uint16_t>(651 + u.Sex())) : std::string());
    case '(': return Prompt(YesNoText(d, a2, 7));
    case ')': return RecordName<GroupRecord>(d, "mgroups.ra", u.MessageGroup(), "Not Available");
    case '*': return Num(u.FileGroup());
    case '+': return Num(u.MessageGroup());
    case '0': return Prompt(YesNoText(d, a1, 6));
    case '2': return Prompt(YesNoText(d, a2, 3));
    case '3': return u.Handle();
    case '4': return u.FirstDate();
    case '5': return u.BirthDate();
    case '6': return u.SubscriptionDate();
    case '8': return Prompt(YesNoText(d, a2, 1));
    case '9': return Num(d.session.limits.Word28());
    case ':': return Num(d.session.limits.Word30());
    case ';': return Prompt(YesNoText(d, a1, 6));
    case '<': return DateFormatText(u.DateFormat());
    case '=': return u.ForwardTo().empty() ? std::string("OFF") : std::string("ON");
    case '>': return u.ForwardTo();
    case 'A': return u.Name();
    case 'B': return u.City();
    case 'D': return u.DataPhone();
    case 'E': return u.VoicePhone();
    case 'F': return u.LastDate();
    case 'G': return u.LastTime();
    case 'H': return FlagText(u.Flags(0));
    case 'I': return FlagText(u.Flags(1));
    case 'J': return FlagText(u.Flags(2));
    case 'K': return FlagText(u.Flags(3));
    case 'M': return Num(u.MessagesPosted());
    case 'N': return Num(static_cast<int32_t>(u.LastRead()));
    case 'O': return Num(u.Security());
    case 'P': return Num(static_cast<int32_t>(u.Calls()));
    case 'Q': return Num(static_cast<int32_t>(u.Uploads()));
    case 'R': return Num(static_cast<int32_t>(u.UploadsKb()));
    case 'S': return Num(static_cast<int32_t>(u.Downloads()));
    case 'T': return Num(static_cast<int32_t>(u.DownloadsKb()));
    case 'U': return Num(u.MinutesUsedToday());
    case 'V': return Num(u.ScreenLength());
    case 'W': return FirstName(u.Name());
    case 'X': return Prompt(YesNoText(d, a1, 3));
    case 'Y': return Prompt(YesNoText(d, a1, 2));
    case 'Z': return Prompt(YesNoText(d, a1, 1));
    // Both sides are made signed first, so a caller past the limit sees a negative number: 500
    // allowed and 620 used gives -120.
    case '[': return Num(static_cast<int32_t>(d.session.download_limit) - static_cast<int32_t>(u.TodayKb()));
    default: return std::nullopt;
  }
}

// Derived from the file size alone, without reading a record; a partial record at the end is not
// counted, and a file that cannot be opened counts as 0 users.
std::string UserCount(Door& d) {
  HostFile file;
  if (d.host.files->Open(d.session.message_base_dir + "USERS.BBS", OpenMode::kReadOnly, file) != 0) {
    return Num(0);
  }
  return Num(static_cast<int32_t>(file.Size() / UserRecord::kSize));
}

std::string MinutesOnline(Door& d) {
  // The hour is read from characters 0 and 1, the minute from 3 and 4. A time too short to have
  // minutes counts as the full hour, and an empty one gives an empty text.
  std::string login = d.session.exit_info.LoginTime();
  if (login.empty()) return {};
  LocalTime now = d.host.clock->Now();
  int minutes = (now.hour * 60 + now.minute) -
                (TextToWord(login.substr(0, 2)) * 60 + TextToWord(login.size() > 3 ? login.substr(3, 2) : ""));
  // The login was before midnight: from 23:50 to 00:10 is 10 - 1430 = -1420, and adding a day's
  // 1440 minutes gives 20.
  if (minutes < 0) minutes += 1440;
  return Num(minutes);
}

// Control-K: values about the system and actions. nullopt: not a code, or it collects more.
std::optional<Value> SystemValue(Door& d, uint8_t c) {
  DoorSession& s = d.session;
  switch (c) {
    case '1': return Num(s.user.MessageArea());
    case '2': return Num(s.user.FileArea());
    case 'A': return Num(static_cast<int32_t>(s.sys_info.TotalCalls()));
    case 'B': return s.sys_info.LastCaller();
    case 'F': return Num(s.exit_info.PagesMade());
    // Seven consecutive prompts from 251, weekday 0 (Sunday in kDayNames) first.
    case 'G': return Prompt(LanguageText(d, static_cast<uint16_t>(251 + d.host.clock->Now().weekday)));
    case 'H': return UserCount(d);
    case 'I': return NowText(d);
    case 'J': return EuropeanDateText(TodayText(d));
    case 'K': return MinutesOnline(d);
    case 'L':
    case 'N':
    case 'P': return std::string("00");
    case 'M': return Num(s.user.MinutesUsedToday());
    case 'O': return Num(s.exit_info.TimeLimit());
    case 'Q': return Num(s.limits.DailyTime());
    case 'R': return Num(s.connect_speed);
    case 'S': return std::string(kDayNames[d.host.clock->Now().weekday % 7]);
    case 'T': return Num(s.exit_info.DownloadLimit());
    case 'U':
      // Refreshes the event data first; "V" below does not, and shows the start time as last
      // stored.
      ReadNextEvent(d);
      return Num(s.minutes_to_next_event);
    case 'V': return s.next_event.StartTime();
    case 'W': return Num(s.node);
    case 'X':
      if (s.remote) HangUp(d);
      // An empty value, not nullopt: the code was carried out and emits nothing, whereas nullopt
      // would make MacroChar emit it as text. "/" relies on the same difference.
      return Value{};
    case 'Y': return RecordName<MessageAreaRecord>(d, "messages.ra", s.user.MessageArea(), "Not Available");
    case 'Z': return RecordName<FileAreaRecord>(d, "files.ra", s.user.FileArea(), "Not Available");
    case '/':
      ClearToEndOfLine(d);
      return Value{};
    default: return std::nullopt;
  }
}

// A value is emitted without expansion, so a prompt's colour code is carried out here rather
// than shown to the caller as text.
void TakeColourPrefix(Door& d, std::string& text) {
  // Anything but a complete "@X" with two hexadecimal digits stays in the text untouched. The
  // length test comes first because characters 2 and 3 are read below.
  if (text.size() < 4 || text.compare(0, 2, "@X") != 0) return;
  int background = HexValue(text[2]), foreground = HexValue(text[3]);
  if (background < 0 || foreground < 0) return;
  SetColour(d, static_cast<uint8_t>(foreground + 16 * background));
  text.erase(0, 4);
}

// A number is right-aligned and cut to its first w characters; any other text is left-aligned, cut
// and padded behind. At width 6 "42" becomes four spaces and "42". As TextToLong also gives 0 for
// a real zero, "0" is aligned like text. An empty value is not padded.
std::string FitToWidth(std::string v, int w) {
  if (v.empty() || w <= 2) return v;
  if (TextToLong(v) == 0) {
    v.resize(std::min<size_t>(v.size(), w));
    return v + std::string(w - v.size(), ' ');
  }
  std::string digits = v.substr(0, w);
  return std::string(w > static_cast<int>(v.size()) ? w - v.size() : 0, ' ') + digits;
}

std::string MacroChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  if (c == '.') {
    // Four dots before the letter make a width of 2 + 4 = 6.
    ++e.field_width;
    return {};
  }
  // These three need more characters, so they only switch the state; the introducer is kept
  // because CodeChar uses it to tell state 2 or 3 of control-K from that of "@".
  if (e.introducer == kCtrlK) {
    switch (c) {
      case '[': e.state = 2; return {};
      case ']': e.state = 3; return {};
      case '!': e.state = 4; return {};
      default: break;
    }
  }
  // Taken out before Reset, which must come before the value is fetched: fetching may also act,
  // and should find no code still open.
  uint8_t introducer = e.introducer;
  int width = e.field_width;
  Reset(e);
  std::optional<Value> value = introducer == kCtrlF ? CallerValue(d, c) : SystemValue(d, c);
  // An unknown code goes out as introducer and character; dots typed between them are lost.
  if (!value) return std::string{static_cast<char>(introducer), static_cast<char>(c)};
  if (value->prompt) TakeColourPrefix(d, value->text);
  return FitToWidth(std::move(value->text), width);
}

// State 1 awaits the character after the introducer and 2 the colour digits. State 3 is a prompt
// range after "@" but a language prompt number after control-K. State 4, a file name, is reached
// through control-K only.
std::string CodeChar(Door& d, uint8_t c) {
  ExpanderState& e = d.term.expander;
  switch (e.state) {
    case 1: return e.introducer == kAt ? AtCodeChar(d, c) : MacroChar(d, c);
    case 2: return ColourChar(d, c, e.introducer == kAt ? "X" : "[");
    case 3: return e.introducer == kAt ? PromptRangeChar(d, c) : LanguagePromptChar(d, c);
    default: return FileNameChar(d, c);
  }
}

}  // namespace

std::string ExpandChar(Door& d, uint8_t c) {
  // Inside an ANSI or AVATAR sequence each byte is data: an AVATAR colour byte of 7 would
  // otherwise beep. The test reads the local interpreter's state, so the preceding characters must
  // have been rendered before this call. Line ends and sequence starters pass even while a code is
  // collected and leave it open.
  if (InSequence(d) || c == '\n' || c == '\r' || c == 0x16 || c == 0x19 || c == 27) {
    return std::string(1, static_cast<char>(c));
  }
  return d.term.expander.state == 0 ? IdleChar(d, c) : CodeChar(d, c);
}

size_t PassingRun(const Door& d, std::string_view text) {
  // While a code is open each character belongs to it and has to go through ExpandChar. No test
  // for an open sequence is needed: the characters counted below pass unchanged inside one as
  // well.
  if (d.term.expander.state != 0) return 0;
  size_t n = 0;
  while (n < text.size() && !ActsWhenIdle(static_cast<uint8_t>(text[n]))) ++n;
  return n;
}

void ResetExpander(Door& d) { Reset(d.term.expander); }

std::string LanguageText(Door& d, uint16_t n) {
  SharedFile f;
  if (!OpenShared(d, f, d.session.language.TextFile(), 1, OpenMode::kReadOnly)) return {};
  // Zero-filled, so whatever a short file does not supply reads as 0; an empty file thus has a
  // count of 0 and no prompts.
  std::vector<uint8_t> header(kLanguageHeader, 0);
  size_t got = 0;
  f.file.Read(header.data(), header.size(), got);
  uint16_t count = GetU16(header, 0);
  auto start = [&](int i) -> int64_t {
    // There is no entry behind the last one; the file's end serves instead, and the read stays
    // inside the header.
    if (i > kLanguageIndexEntries) return f.file.Size();
    uint16_t entry = GetU16(header, 2 * i);
    // The high byte of an entry counts units of 255, not 256: 0537h is 5 * 255 + 55 = 1330, the
    // first byte behind the header.
    return entry - (entry >> 8);
  };
  if (n == 0 || n > count || n > kLanguageIndexEntries) return {};
  int64_t begin = start(n);
  // A prompt has no stored length; it reaches to the start of the next one, and the last to the
  // end of the file.
  int64_t end = n == count ? f.file.Size() : start(n + 1);
  int64_t length = std::min<int64_t>(end - begin, kMaxPromptRecord);
  // Also covers index entries that are equal or run backwards, which would give no length or a
  // negative one.
  if (length <= 0 || f.file.Seek(begin) != 0) return {};
  std::string record(length, '\0');
  f.file.Read(record.data(), record.size(), got);
  record.resize(got);
  if (record.empty()) return {};
  // The record's first byte is its colour. HexWord gives four digits, of which the last two are
  // kept: 1Eh becomes "@X1E".
  std::string prefix = "@X" + HexWord(static_cast<uint8_t>(record[0])).substr(2);
  // Colour 0 means none: the text then appears in the current colour.
  if (prefix == "@X00") prefix.clear();
  return prefix + record.substr(1);
}

std::string YesNoText(Door& d, uint8_t byte, int bit) {
  // The limit of 10 includes the colour code: with "@X1E" in front, six characters of the word
  // itself remain.
  return LanguageText(d, (byte >> bit) & 1 ? 117 : 118).substr(0, 10);
}

std::string FlagText(uint8_t byte) {
  std::string text(8, '-');
  // Bit 0 is the leftmost character: 05h gives "X-X-----".
  for (int i = 0; i < 8; ++i) {
    if ((byte >> i) & 1) text[i] = 'X';
  }
  return text;
}

}  // namespace veluna
