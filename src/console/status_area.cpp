/*
 * Paints the two bottom rows of the local screen from the session, the user record and the
 * configuration. DrawStatusArea picks the page number out of the exit info, blanks the rows and
 * lets one page function place its fields through a StatusWriter, which puts cells directly and so
 * does not move the cursor. The text window above is kept clear of the rows by both
 * EnableStatusArea and DrawStatusArea. Nothing is painted before EnableStatusArea has set its
 * flag, so that call has to come first.
 */
#include "console/status_area.h"

#include <array>
#include <string_view>

#include "door_context.h"
#include "support/date_time.h"
#include "support/helpers.h"
#include "term/codes.h"

namespace veluna {

namespace {

// The empty entry 0 lets a month number from 1 to 12 index the table directly.
constexpr std::array<std::string_view, 13> kMonthNames = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr uint8_t kPasswordColour = 0x4F;      // white on red
constexpr uint8_t kLoginRequiredColour = 0xCF;  // blinking white on red
constexpr char kUpArrow = 24, kDownArrow = 25;

// The two lines of page 8: the program and its version, and what it is.
constexpr std::string_view kCreditName = "veluna 1.0";
constexpr std::string_view kCreditWhat = "The chat door: pages the sysop, chats, or takes a message for later.";

// Writes the status rows straight into the screen's cells, as the area always did. A text that
// runs past column 80 goes on in the next status row; past the last one it is dropped, so a long
// field never scrolls the area.
class StatusWriter {
 public:
  StatusWriter(Door& d, uint8_t colour)
      : screen_(*d.host.screen), first_row_(StatusRow(d)), normal_(colour) {}

  // Leaves the writing position alone. The pages write only their own fields, so without this fill
  // the remains of the page before would show between them.
  void Fill() {
    for (int row = first_row_; row <= first_row_ + 1; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) screen_.Put(row, column, {' ', normal_});
    }
  }
  // Window position of the status rows: row 1 or 2.
  StatusWriter& At(int column, int row) {
    column_ = column;
    row_ = row;
    return *this;
  }
  StatusWriter& Text(std::string_view text) { return Coloured(text, normal_); }
  StatusWriter& Number(uint32_t value) { return Text(std::to_string(value)); }
  // At column 75 of row 1 a text of ten characters puts six in columns 75 to 80 and four in
  // columns 1 to 4 of row 2. The row is tested before each cell, so nothing is put below the
  // second status row.
  StatusWriter& Coloured(std::string_view text, uint8_t colour) {
    for (char c : text) {
      if (row_ > 2) return *this;
      screen_.Put(first_row_ + row_ - 1, column_, {static_cast<uint8_t>(c), colour});
      if (++column_ > Screen::kColumns) {
        column_ = 1;
        ++row_;
      }
    }
    return *this;
  }

 private:
  Screen& screen_;
  int first_row_;
  uint8_t normal_;
  int column_ = 1, row_ = 1;
};

// The test on the length comes first because substr throws when its start lies past the end; a
// text too short for the part reads as 0.
int TextNumber(std::string_view text, size_t from, size_t count) {
  return from < text.size() ? TextToLong(text.substr(from, count)) : 0;
}

// Minutes since midnight of an "HH:MM" text; parts that are not numbers read as 0.
int MinutesOfDay(std::string_view hh_mm) { return TextNumber(hh_mm, 0, 2) * 60 + TextNumber(hh_mm, 3, 2); }

// The closing bracket belongs to the word, and both words are four characters long, so the caller
// writes only the opening one.
std::string_view OnOff(bool on) { return on ? "ON )" : "OFF)"; }

void PagingIndicator(Door& d, StatusWriter& w) {
  w.At(60, 1);
  switch (d.session.paging_state) {
    case '1': {
      // Its own rule, not the page-hours test: both ends excluded, today's window only.
      const LocalTime now = d.host.clock->Now();
      // Minutes since midnight, to compare with the configured hours: with 08:00 to 22:00 the
      // limits are 480 and 1320, so the first minute shown as on is 481 and the last 1319.
      const int minute = now.hour * 60 + now.minute;
      const int start = MinutesOfDay(d.session.config.PageStart(now.weekday));
      const int end = MinutesOfDay(d.session.config.PageEnd(now.weekday));
      w.Text(start < minute && minute < end ? "(PAGE ON)" : "(PAGE OFF)");
      break;
    }
    // The highlight colour tells a state set by override from one worked out from the hours, since
    // the words are the same.
    case '2': w.Coloured("(PAGE OFF)", StatusHighlightColour(d)); break;
    case '3': w.Coloured("(PAGE ON)", StatusHighlightColour(d)); break;
    default: break;
  }
}

void PasswordField(Door& d, StatusWriter& w) {
  if (!d.console.password_view) {
    w.At(70, 2).Text("(F9)=Help");
    return;
  }
  const std::string organisation = d.session.user.Organisation();
  // The marker is looked for in an upper-case copy, so "pwd:" is found too, but the password is
  // cut from the original and keeps its case. In "Acme pwd:Secret" the marker is at 5 and the text
  // from 5 + 4 = 9 is "Secret". At most 15 characters follow "PW: ", which ends the field at
  // column 78.
  const size_t marker = UpperText(organisation).find("PWD:");
  if (marker == std::string::npos) {
    w.At(60, 2).Coloured("BRX!LOGIN REQUiRED!", kLoginRequiredColour);
  } else {
    w.At(60, 2).Coloured("PW: " + organisation.substr(marker + 4, 15), kPasswordColour);
  }
}

// Fields sit at fixed columns and a later one overwrites an earlier one, so the order of the calls
// matters: a long name and city are cut by the paging indicator at column 60 and the node at
// column 70.
void CallerPage(Door& d, StatusWriter& w) {
  const DoorSession& s = d.session;
  const UserRecord& u = s.user;
  w.At(1, 1).Text(u.Name());
  if (!u.Handle().empty()) w.Text(" (").Text(u.Handle()).Text(")");
  w.Text(" of ").Text(u.City()).Text(" at ").Number(s.connect_speed);
  if (s.error_free) w.Text("/ARQ");
  w.Text(" BPS ");
  PagingIndicator(d, w);
  w.At(70, 1).Text("(Node ").Number(s.node).Text(")");

  w.At(1, 2).Text("Security: ").Number(u.Security()).Text("  Time: ").Number(s.minutes_left).Text(" mins");
  w.Text("     ");
  w.At(35, 2).Text(s.emsi ? "(IEMSI)" : "       ");
  w.At(42, 2);
  if (s.ansi) w.Text("(ANSI)");
  if (s.avatar) w.Text("(AVT)");
  w.At(53, 2);
  if (s.rip) w.Text("(RIP)");
  if (s.exit_info.SysopNext()) w.Text("(SN)");
  if (s.exit_info.WantsChat()) {
    const ConfigRecord& c = s.config;
    // Adding 8 to the background sets the blink bit of the attribute: background 4 and foreground
    // 15 give (4 + 8) * 16 + 15 = 207, or 0xCF.
    const uint8_t blinking = static_cast<uint8_t>((c.StatusHighlightBackground() + 8) * 16 +
                                                  c.StatusHighlightForeground());
    w.At(57, 2).Coloured(" WANTS CHAT ", blinking);
  }
  PasswordField(d, w);
}

void CallsPage(Door& d, StatusWriter& w) {
  const UserRecord& u = d.session.user;
  w.At(1, 1).Text("Voice#: ").Text(u.VoicePhone());
  w.At(26, 1).Text("Last call: ").Text(u.LastTime()).Text(" on ").Text(StatusDateText(u.LastDate()));
  w.At(59, 1).Text("First call: ").Text(StatusDateText(u.FirstDate()));
  w.At(1, 2).Text("Data #: ").Text(u.DataPhone());
  w.At(23, 2).Text("Times called: ").Number(u.Calls());
  w.At(48, 2).Text("Age: ").Number(AgeOfDateText(d, u.BirthDate()));
  w.At(60, 2).Text("Birthdate: ").Text(StatusDateText(u.BirthDate()));
}

void TransfersPage(Door& d, StatusWriter& w) {
  const UserRecord& u = d.session.user;
  w.At(1, 1).Text("Uploads: ").Number(u.UploadsKb()).Text("k (").Number(u.Uploads()).Text(")");
  w.At(25, 1).Text("Downloads: ").Number(u.DownloadsKb()).Text("k (").Number(u.Downloads()).Text(")");
  w.At(1, 2).Text("Flags: (A):").Text(FlagText(u.Flags(0)));
  w.Text("  (B):").Text(FlagText(u.Flags(1)));
  w.Text("  (C):").Text(FlagText(u.Flags(2)));
  w.Text("  (D):").Text(FlagText(u.Flags(3)));
}

void SystemPage(Door& d, StatusWriter& w) {
  const DoorSession& s = d.session;
  w.At(1, 1).Text("Last caller: ").Text(s.sys_info.LastCaller());
  w.Text("    Total system calls: ").Number(s.sys_info.TotalCalls());
  w.At(68, 1).Text("(Time ").Text(NowText(d).substr(0, 5)).Text(")");
  w.At(1, 2).Text("(Printer ").Text(OnOff(s.printer));
  w.At(20, 2).Text("(Local screen ").Text(OnOff(s.screen_display));
  w.At(46, 2).Text("Next event ");
  const bool active = s.next_event.Status() == EventRecord::kActive;
  if (active) {
    w.Text(s.next_event.StartTime()).Text(", ");
  } else {
    w.Text("none, ");
  }
  // The event's own errorlevel counts only while the event is active; otherwise 0 is shown beside
  // "none".
  w.Text("errorlevel ").Number(active ? s.next_event.ErrorLevel() : 0);
}

void MessagesPage(Door& d, StatusWriter& w) {
  const UserRecord& u = d.session.user;
  w.At(1, 1).Text("Msgs posted    : ").Number(u.MessagesPosted());
  w.At(28, 1).Text("Highread : ").Number(u.LastRead());
  w.At(59, 1).Text(d.session.language.Name());
  w.At(70, 1).Text("Group ").Number(u.Group());
  // Goes through a signed conversion because Number takes an unsigned value and would show a
  // negative credit as a huge positive one.
  w.At(1, 2).Text("Credit         : ").Text(LongToText(static_cast<int32_t>(u.Credit())));
  w.At(28, 2).Text("Handle   : ").Text(u.Handle());
}

void ReasonPage(Door& d, StatusWriter& w) {
  const std::string reason = d.session.exit_info.PageReason();
  // Without a reason the page stays blank, heading included.
  if (reason.empty()) return;
  w.At(1, 1).Text("Chat (").Text(d.session.user.Name()).Text("):");
  w.At(1, 2).Text(reason);
}

void EmsiPage(Door& d, StatusWriter& w) {
  if (!d.session.emsi) return;
  // "Term,2.0,77": the first comma joins name and version, the next one starts the serial part.
  std::string software = d.session.exit_info.EmsiText2();
  if (const size_t comma = software.find(','); comma != std::string::npos) software[comma] = ' ';
  // Searched again after the first comma became a space, so this finds the second: "Term 2.0,77"
  // gives name "Term 2.0" and serial "77". With no second comma the name stays empty and the whole
  // text is shown as the serial number.
  const size_t comma = software.find(',');
  const std::string name = comma == std::string::npos ? "" : software.substr(0, comma);
  const std::string serial = comma == std::string::npos ? software : software.substr(comma + 1);
  w.At(1, 1).Text("Remote is using ").Text(name);
  w.At(1, 2).Text("Serial number ").Text(serial);
  w.At(52, 2).Text(d.session.exit_info.EmsiText1());
}

void CreditPage(StatusWriter& w) {
  w.At(1, 1).Text(kCreditName);
  w.At(1, 2).Text(kCreditWhat);
}

void HelpPage(StatusWriter& w) {
  w.At(1, 1).Text("ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn");
  w.At(1, 2).Text("     (S)ecurity (O)verride Paging ^");
  // The arrow is a single char with no terminating zero, so the view needs its length of 1 given.
  w.Text(std::string_view(&kUpArrow, 1)).Text("-Inc Time ^");
  w.Text(std::string_view(&kDownArrow, 1)).Text("-Dec Time (F1)-(F7)=Extra Stats");
}

void WritePage(Door& d, StatusWriter& w, int page) {
  switch (page) {
    case 1: CallerPage(d, w); break;
    case 2: CallsPage(d, w); break;
    case 3: TransfersPage(d, w); break;
    case 4: SystemPage(d, w); break;
    case 5: MessagesPage(d, w); break;
    case 6: ReasonPage(d, w); break;
    case 7: EmsiPage(d, w); break;
    case 8: CreditPage(w); break;
    case 9: HelpPage(w); break;
    default: break;
  }
}

// The text window: the rows above the status area, or the whole screen when it is off.
void FitTextWindow(Door& d) {
  // On a screen of 25 rows StatusRow is 24: the window ends at row 25 when the area is off and at
  // row 23 otherwise.
  const int last = d.session.exit_info.StatusPage() == kStatusAreaOff ? StatusRow(d) + 1 : StatusRow(d) - 1;
  d.host.screen->SetWindow(1, 1, Screen::kColumns, last);
}

}  // namespace

// Worked out afresh on each call, so it follows a change in the number of screen rows.
int StatusRow(const Door& d) { return d.host.screen->Rows() - 1; }

uint8_t StatusNormalColour(const Door& d) {
  const ConfigRecord& c = d.session.config;
  // A text attribute holds the foreground in its low four bits and the background above them:
  // foreground 7 on background 1 gives 7 + 16 = 23, or 0x17.
  return static_cast<uint8_t>(c.StatusNormalForeground() + 16 * c.StatusNormalBackground());
}

uint8_t StatusHighlightColour(const Door& d) {
  const ConfigRecord& c = d.session.config;
  return static_cast<uint8_t>(c.StatusHighlightForeground() + 16 * c.StatusHighlightBackground());
}

// "03-15-97" gives month 3, day "15" from offset 3 and year "97" from offset 6, hence "15-Mar-97".
// Parts missing from a short text stay empty, so an empty date shows as "--".
std::string StatusDateText(std::string_view mm_dd_yy) {
  const int month = TextNumber(mm_dd_yy, 0, 2);
  const std::string_view month_name = month >= 1 && month <= 12 ? kMonthNames[month] : "";
  auto part = [&](size_t from) { return from < mm_dd_yy.size() ? mm_dd_yy.substr(from, 2) : ""; };
  std::string text(part(3));
  text += '-';
  text += month_name;
  text += '-';
  text += part(6);
  return text;
}

void EnableStatusArea(Door& d) {
  d.console.status_area_enabled = true;
  d.session.last_periodic_check = 0;
  // The window is fitted before the drawing because DrawStatusArea takes the corner and cursor it
  // finds and puts them back.
  FitTextWindow(d);
  DrawStatusArea(d);
}

void DrawStatusArea(Door& d) {
  const int page = d.session.exit_info.StatusPage();
  if (!d.console.status_area_enabled || page == kStatusAreaOff) return;
  Screen& s = *d.host.screen;
  const uint8_t attr = s.TextAttr();
  // These are positions inside the current window, so they hold again only once its top-left
  // corner is restored; that is why GotoXY comes after SetWindow at the end.
  const int x = s.WhereX(), y = s.WhereY();
  const int left = s.WindowLeft(), top = s.WindowTop();
  const int row = StatusRow(d);

  const uint8_t normal = StatusNormalColour(d);
  s.SetWindow(1, row, Screen::kColumns, row + 1);
  s.SetTextAttr(normal);
  StatusWriter w(d, normal);
  w.Fill();
  WritePage(d, w, page);

  // The bottom is always set to the row above the area, not to its former value. This takes the
  // two rows back from the text window when a page is chosen after the area was off.
  s.SetWindow(left, top, Screen::kColumns, row - 1);
  s.SetTextAttr(attr);
  s.GotoXY(x, y);
}

}  // namespace veluna
