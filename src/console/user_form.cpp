/*
 * Describes the user editor's form in one table and derives the rest from it. Fields() holds each
 * field's number, place, kind and accessors; BuildFormImage turns the labels into a screen image
 * once, and HighlightField colours a label on the live screen. The numbers carry the layout: 1 to
 * 23 are the left column with the row as number, 34 to 48 the middle one with row plus 30, 61 to
 * 83 the right one with row plus 60. NextFormField does its arithmetic on these numbers, so a
 * field added, moved or renumbered has to fit this scheme and the gaps handled there.
 */
#include "console/user_form.h"

#include <vector>

#include "door_context.h"
#include "platform/keyboard.h"
#include "session/records.h"

namespace veluna {

namespace {

using TextGet = std::string (*)(const UserRecord&);
using TextSet = void (*)(UserRecord&, std::string_view);
using NumberGet = uint32_t (*)(const UserRecord&);
using NumberSet = void (*)(UserRecord&, uint32_t);

// kDot ends a label, and HighlightField stops at the first one it meets. kMarker takes the place
// of an attribute flag until the editor writes the flag's state over it.
constexpr uint8_t kDot = 0xF9, kMarker = 0xFA;
constexpr uint8_t kWhite = 0x0F, kLightCyan = 0x0B, kCyan = 0x03, kBlank = 0x07;
// Compile-time constants, because NextFormField uses them as case labels.
constexpr uint8_t kScanUp = key::ScanOf(key::kUp), kScanDown = key::ScanOf(key::kDown),
                  kScanLeft = key::ScanOf(key::kLeft), kScanRight = key::ScanOf(key::kRight);
// The wrap-around in NextFormField depends on this number, and its case 84 is this plus one. Both
// have to follow when a field is added at the end.
constexpr int kLastField = 83;

// Columns of the form: where the highlight starts and where the value stands.
constexpr int kLeftFrom = 1, kLeftAt = 12, kLowerAt = 7;
// The longest labels here have 15 characters. Their dot is in column 42, so they start in column
// 27, two columns inside the bar that begins at 25.
constexpr int kMiddleFrom = 25, kMiddleAt = 43;
constexpr int kRightFrom = 54, kRightAt = 72;
// Attribute flags are the other way round: the value stands left of the label, outside the
// highlight. Column 58 is just clear of the 50-character texts, which run from column 7 to 56.
constexpr int kFlagFrom = 60, kFlagAt = 58;

// The width is the longest text the editor accepts for the field. The accessors are plain function
// pointers, so the lambdas in the table must not capture anything.
FormField Text(int n, std::string_view label, int row, int at, int width, TextGet get, TextSet set) {
  FormField f{n, label, row, kLeftFrom, at, FieldKind::kText};
  f.width = width;
  f.text_get = get;
  f.text_set = set;
  return f;
}

// Takes no width, as the editor for dates and times is not given one. The row is passed by hand
// and has to be the number less 30.
FormField DateTime(int n, std::string_view label, int row, TextGet get, TextSet set) {
  FormField f{n, label, row, kMiddleFrom, kMiddleAt, FieldKind::kDateTime};
  f.text_get = get;
  f.text_set = set;
  return f;
}

// The accessors pass every number as 32 bits, whatever its size in the record; the setters in the
// table narrow it again. The kind decides which range the editor offers.
FormField Number(int n, std::string_view label, int row, int from, int at, FieldKind kind, NumberGet get,
                 NumberSet set) {
  FormField f{n, label, row, from, at, kind};
  f.number_get = get;
  f.number_set = set;
  return f;
}

// The row is the field number itself. Middle and Right subtract their column's offset instead: 44
// stands in row 14 and 61 in row 1.
FormField Left(int n, std::string_view label, FieldKind kind, NumberGet get, NumberSet set) {
  return Number(n, label, n, kLeftFrom, kLeftAt, kind, get, set);
}
FormField Middle(int n, std::string_view label, FieldKind kind, NumberGet get, NumberSet set) {
  return Number(n, label, n - 30, kMiddleFrom, kMiddleAt, kind, get, set);
}
FormField Right(int n, std::string_view label, FieldKind kind, NumberGet get, NumberSet set) {
  return Number(n, label, n - 60, kRightFrom, kRightAt, kind, get, set);
}

// For kinds the editor reads and changes through the record's own methods. The accessor pointers
// stay null, so these fields must not be handled as text or numbers.
FormField Special(int n, std::string_view label, FieldKind kind) {
  return {n, label, n, kLeftFrom, kLeftAt, kind};
}

// The flag sets A..D as a number field each.
template <int Set>
uint32_t FlagSet(const UserRecord& u) {
  return u.Flags(Set);
}
// A template, because a plain function pointer cannot carry the index of the flag set. Each
// instance is a function of its own with the index built in.
template <int Set>
void SetFlagSet(UserRecord& u, uint32_t v) {
  u.SetFlags(Set, static_cast<uint8_t>(v));
}

FormField Flags(int n, std::string_view label, NumberGet get, NumberSet set) {
  return Left(n, label, FieldKind::kFlagSet, get, set);
}

// Byte 1 selects the record's Attribute value, byte 2 its Attribute2. The table is sorted by
// screen row, not by bit, so number 72 in row 12 is bit 1 of byte 2 although its neighbours belong
// to byte 1.
FormField Attribute(int n, std::string_view label, int byte, int bit) {
  FormField f{n, label, n - 60, kFlagFrom, kFlagAt, FieldKind::kAttribute};
  f.byte = byte;
  f.bit = bit;
  return f;
}

// Built on first use and then kept unchanged until the program ends. The spans and pointers handed
// out by FormFields and FindFormField rely on that.
const std::vector<FormField>& Fields() {
  static const std::vector<FormField> fields = {
      Text(1, "Name", 1, kLeftAt, 35, [](const UserRecord& u) { return u.Name(); },
           [](UserRecord& u, std::string_view t) { u.SetName(t); }),
      Text(2, "Handle", 2, kLeftAt, 35, [](const UserRecord& u) { return u.Handle(); },
           [](UserRecord& u, std::string_view t) { u.SetHandle(t); }),
      Text(3, "Location", 3, kLeftAt, 25, [](const UserRecord& u) { return u.City(); },
           [](UserRecord& u, std::string_view t) { u.SetCity(t); }),
      Special(4, "Password", FieldKind::kPassword),
      Left(5, "Level", FieldKind::kWord, [](const UserRecord& u) -> uint32_t { return u.Security(); },
           [](UserRecord& u, uint32_t v) { u.SetSecurity(static_cast<uint16_t>(v)); }),
      Text(6, "Home#", 6, kLeftAt, 15, [](const UserRecord& u) { return u.VoicePhone(); },
           [](UserRecord& u, std::string_view t) { u.SetVoicePhone(t); }),
      Text(7, "Data#", 7, kLeftAt, 15, [](const UserRecord& u) { return u.DataPhone(); },
           [](UserRecord& u, std::string_view t) { u.SetDataPhone(t); }),
      Flags(8, "A Flags", FlagSet<0>, SetFlagSet<0>),
      Flags(9, "B Flags", FlagSet<1>, SetFlagSet<1>),
      Flags(10, "C Flags", FlagSet<2>, SetFlagSet<2>),
      Flags(11, "D Flags", FlagSet<3>, SetFlagSet<3>),
      Left(12, "Credit", FieldKind::kLong, [](const UserRecord& u) { return u.Credit(); },
           [](UserRecord& u, uint32_t v) { u.SetCredit(v); }),
      Left(13, "Pending", FieldKind::kLong, [](const UserRecord& u) { return u.PendingCredit(); },
           [](UserRecord& u, uint32_t v) { u.SetPendingCredit(v); }),
      Left(14, "Group", FieldKind::kWord, [](const UserRecord& u) -> uint32_t { return u.Group(); },
           [](UserRecord& u, uint32_t v) { u.SetGroup(static_cast<uint16_t>(v)); }),
      Special(15, "Sex", FieldKind::kSex),
      Special(16, "Protocol", FieldKind::kProtocol),
      Special(17, "Language", FieldKind::kLanguage),
      Special(18, "Date", FieldKind::kDateFormat),
      Text(19, "Fwd", 19, kLowerAt, 35, [](const UserRecord& u) { return u.ForwardTo(); },
           [](UserRecord& u, std::string_view t) { u.SetForwardTo(t); }),
      Text(20, "Org", 20, kLowerAt, 50, [](const UserRecord& u) { return u.Organisation(); },
           [](UserRecord& u, std::string_view t) { u.SetOrganisation(t); }),
      Text(21, "Ad1", 21, kLowerAt, 50, [](const UserRecord& u) { return u.AddressLine(0); },
           [](UserRecord& u, std::string_view t) { u.SetAddressLine(0, t); }),
      Text(22, "Ad2", 22, kLowerAt, 50, [](const UserRecord& u) { return u.AddressLine(1); },
           [](UserRecord& u, std::string_view t) { u.SetAddressLine(1, t); }),
      Text(23, "Ad3", 23, kLowerAt, 50, [](const UserRecord& u) { return u.AddressLine(2); },
           [](UserRecord& u, std::string_view t) { u.SetAddressLine(2, t); }),
      DateTime(34, "Last time", 4, [](const UserRecord& u) { return u.LastTime(); },
               [](UserRecord& u, std::string_view t) { u.SetLastTime(t); }),
      DateTime(35, "Last date", 5, [](const UserRecord& u) { return u.LastDate(); },
               [](UserRecord& u, std::string_view t) { u.SetLastDate(t); }),
      DateTime(36, "1st date", 6, [](const UserRecord& u) { return u.FirstDate(); },
               [](UserRecord& u, std::string_view t) { u.SetFirstDate(t); }),
      DateTime(37, "Sub date", 7, [](const UserRecord& u) { return u.SubscriptionDate(); },
               [](UserRecord& u, std::string_view t) { u.SetSubscriptionDate(t); }),
      DateTime(38, "Birthdate", 8, [](const UserRecord& u) { return u.BirthDate(); },
               [](UserRecord& u, std::string_view t) { u.SetBirthDate(t); }),
      FormField{39, "Time left today", 9, kMiddleFrom, kMiddleAt, FieldKind::kTimeLeft},
      Middle(40, "Number of calls", FieldKind::kLong, [](const UserRecord& u) { return u.Calls(); },
             [](UserRecord& u, uint32_t v) { u.SetCalls(v); }),
      Middle(41, "Screen length", FieldKind::kWord, [](const UserRecord& u) -> uint32_t { return u.ScreenLength(); },
             [](UserRecord& u, uint32_t v) { u.SetScreenLength(static_cast<uint16_t>(v)); }),
      Middle(42, "Last pwd change", FieldKind::kByte,
             [](const UserRecord& u) -> uint32_t { return u.PasswordChangeCalls(); },
             [](UserRecord& u, uint32_t v) { u.SetPasswordChangeCalls(static_cast<uint8_t>(v)); }),
      Middle(43, "Last DOB check", FieldKind::kByte,
             [](const UserRecord& u) -> uint32_t { return u.BirthDateCheckCalls(); },
             [](UserRecord& u, uint32_t v) { u.SetBirthDateCheckCalls(static_cast<uint8_t>(v)); }),
      Middle(44, "Uploads", FieldKind::kLong, [](const UserRecord& u) { return u.Uploads(); },
             [](UserRecord& u, uint32_t v) { u.SetUploads(v); }),
      Middle(45, "Downloads", FieldKind::kLong, [](const UserRecord& u) { return u.Downloads(); },
             [](UserRecord& u, uint32_t v) { u.SetDownloads(v); }),
      Middle(46, "UploadsK", FieldKind::kLong, [](const UserRecord& u) { return u.UploadsKb(); },
             [](UserRecord& u, uint32_t v) { u.SetUploadsKb(v); }),
      Middle(47, "DownloadsK", FieldKind::kLong, [](const UserRecord& u) { return u.DownloadsKb(); },
             [](UserRecord& u, uint32_t v) { u.SetDownloadsKb(v); }),
      Middle(48, "TodayK", FieldKind::kLong, [](const UserRecord& u) { return u.TodayKb(); },
             [](UserRecord& u, uint32_t v) { u.SetTodayKb(v); }),
      Right(61, "Messages posted", FieldKind::kWord,
            [](const UserRecord& u) -> uint32_t { return u.MessagesPosted(); },
            [](UserRecord& u, uint32_t v) { u.SetMessagesPosted(static_cast<uint16_t>(v)); }),
      Right(62, "High msg read", FieldKind::kLong, [](const UserRecord& u) { return u.LastRead(); },
            [](UserRecord& u, uint32_t v) { u.SetLastRead(v); }),
      Right(63, "Last file area", FieldKind::kWord, [](const UserRecord& u) -> uint32_t { return u.FileArea(); },
            [](UserRecord& u, uint32_t v) { u.SetFileArea(static_cast<uint16_t>(v)); }),
      Right(64, "Last msg area", FieldKind::kWord, [](const UserRecord& u) -> uint32_t { return u.MessageArea(); },
            [](UserRecord& u, uint32_t v) { u.SetMessageArea(static_cast<uint16_t>(v)); }),
      Right(65, "Last file group", FieldKind::kWord, [](const UserRecord& u) -> uint32_t { return u.FileGroup(); },
            [](UserRecord& u, uint32_t v) { u.SetFileGroup(static_cast<uint16_t>(v)); }),
      Right(66, "Last msg group", FieldKind::kWord,
            [](const UserRecord& u) -> uint32_t { return u.MessageGroup(); },
            [](UserRecord& u, uint32_t v) { u.SetMessageGroup(static_cast<uint16_t>(v)); }),
      Attribute(68, "Deleted", 1, 0),
      Attribute(69, "Clear Screen", 1, 1),
      Attribute(70, "Page pausing", 1, 2),
      Attribute(71, "ANSI graphics", 1, 3),
      Attribute(72, "AVATAR graphics", 2, 1),
      Attribute(73, "NO kill", 1, 4),
      Attribute(74, "Full screen editor", 1, 6),
      Attribute(75, "Full screen viewer", 2, 2),
      Attribute(76, "Quiet mode", 1, 7),
      Attribute(77, "Hot keys", 2, 0),
      Attribute(78, "Hidden", 2, 3),
      Attribute(79, "Xfer priority", 1, 5),
      Attribute(80, "Page Priority", 2, 4),
      Attribute(81, "No new echomail", 2, 5),
      Attribute(82, "Guest", 2, 6),
      Attribute(83, "Post bill", 2, 7),
  };
  return fields;
}

// Each word: first letter white, second light cyan, the rest cyan.
void PutLabel(FormImage& image, int row, int column, std::string_view label) {
  // Counts the characters since the last space. In "Last msg area" the L, m and a are white, the
  // second letters light cyan and the rest cyan.
  size_t in_word = 0;
  for (char c : label) {
    uint8_t attr = kBlank;
    if (c == ' ') {
      in_word = 0;
    } else {
      attr = in_word == 0 ? kWhite : in_word == 1 ? kLightCyan : kCyan;
      ++in_word;
    }
    // Turns the 1-based row and column into an index from 0. The column is not checked against the
    // row's end, so a label has to fit its row.
    image[(row - 1) * Screen::kColumns + (column - 1)] = {static_cast<uint8_t>(c), attr};
    ++column;
  }
}

FormImage BuildFormImage() {
  FormImage image;
  // Cells that no field claims keep this blank.
  image.fill({' ', kBlank});
  for (const FormField& f : Fields()) {
    // A flag's label runs rightwards from the start of the highlight, with its marker two columns
    // before it.
    if (f.kind == FieldKind::kAttribute) {
      PutLabel(image, f.row, f.highlight_from, f.label);
      image[(f.row - 1) * Screen::kColumns + (f.value_at - 1)] = {kMarker, kWhite};
    } else {
      // Other labels are set flush right against the dot, which stands directly before the value.
      // For "Name" with its value in column 12 the dot is in column 11 and the label in columns 7
      // to 10.
      const int dot = f.value_at - 1;
      PutLabel(image, f.row, dot - static_cast<int>(f.label.size()), f.label);
      image[(f.row - 1) * Screen::kColumns + (dot - 1)] = {kDot, kWhite};
    }
  }
  return image;
}

}  // namespace

std::span<const FormField> FormFields() { return Fields(); }

// Returns a pointer into the permanent table, which the caller must not free. NextFormField also
// uses the null result to detect gaps.
const FormField* FindFormField(int number) {
  for (const FormField& f : Fields()) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

// Expects the number of an existing field and then returns one too. Left and right do their own
// gap handling in the first switch; the second one serves the steps of up and down.
int NextFormField(int f, uint8_t scan) {
  switch (scan) {
    case kScanUp: --f; break;
    case kScanDown: ++f; break;
    case kScanLeft:
      // One column to the left is 30 less. From the left column it goes to the right one, a row
      // higher: 5 becomes 64. From field 1 it wraps to the last field.
      f = f >= 30 ? f - 30 : f > 1 ? f + 59 : kLastField;
      // Skips the middle column where it has no field in that row: 61 gives 31 and then 1. From 8
      // the gap at 67 is skipped in the same way, ending at 37.
      if (!FindFormField(f)) f -= 30;
      break;
    case kScanRight:
      // The reverse of the step to the left: from the right column to the left one, a row lower,
      // so 64 becomes 5. The last field wraps to 1.
      f = f > 60 ? (f < kLastField ? f - 59 : 1) : f + 30;
      // Where the middle column is empty the step goes on to the right one: 1 gives 31 and then
      // 61.
      if (!FindFormField(f)) f += 30;
      // Only field 37 gets here. 67 is a gap, the next step gives 97, and taking off 89 leads to
      // 8, the left field of the next row.
      if (f > 90) f -= 89;
      break;
    default: return f;
  }
  // Past the ends and across the gaps between the columns.
  switch (f) {
    // Up from field 1 wraps to the last field, and down from the last one to field 1.
    case 0: return kLastField;
    case 84: return 1;
    // Down from 23, the foot of the left column, goes to the top of the middle one. Case 33 is the
    // way back up.
    case 24: return 34;
    // Down from 48 goes to 61, the top of the right column, and case 60 leads back.
    case 49: return scan == kScanDown ? 61 : f;
    case 60: return 48;
    case 33: return scan == kScanUp ? 23 : f;
    // The empty row between the numbers and the attribute flags is stepped over in both
    // directions.
    case 67: return scan == kScanUp ? 66 : scan == kScanDown ? 68 : f;
    default: return f;
  }
}

// The labels never change, so the image is built at the first call and shared from then on. Values
// are not part of it.
const FormImage& UserFormImage() {
  static const FormImage image = BuildFormImage();
  return image;
}

// Works on the cells as they stand on the screen, so the letters keep their own colours: 0x0F
// becomes 0x1F with the bar and 0x0F again without it.
void HighlightField(Door& d, const FormField& field, bool on) {
  Screen& s = *d.host.screen;
  for (int column = field.highlight_from; column <= Screen::kColumns - 1; ++column) {
    Cell cell = s.At(field.row, column);
    // Switching off clears the whole upper half of the attribute, not just the blue bit, so the
    // label ends up on black whatever was behind it.
    cell.attr = on ? static_cast<uint8_t>(cell.attr | 0x10) : static_cast<uint8_t>(cell.attr & 0x0F);
    s.Put(field.row, column, cell);
    // Tested after the cell is written, so the dot gets the bar as well. Attribute labels have no
    // dot, and their bar runs on to the last column but one.
    if (cell.ch == kDot) break;
  }
}

}  // namespace veluna
