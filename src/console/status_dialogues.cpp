/*
 * Runs the sysop's two short dialogues on the status rows, each between OpenStatusRows and
 * CloseStatusRows. The first call saves window, cursor and colour and clears the rows; the second
 * puts them back and redraws the status page, which then shows the new values. Every way out of a
 * dialogue has to pass through CloseStatusRows, or the door's later output would stay confined to
 * the two rows.
 */
#include "console/status_dialogues.h"

#include <array>
#include <string>
#include <string_view>

#include "console/field_editor.h"
#include "console/local_keys.h"
#include "console/status_area.h"
#include "door_context.h"
#include "platform/keyboard.h"

namespace veluna {

namespace {

constexpr uint8_t kScanLeft = key::ScanOf(key::kLeft), kScanRight = key::ScanOf(key::kRight);
constexpr uint8_t kEnter = key::CharacterOf(key::kEnter), kEsc = key::CharacterOf(key::kEsc);

constexpr std::array<std::string_view, 3> kPagingOptions = {" PAGE HOURS ", " PAGE OFF ", " PAGE ON "};

// What a dialogue on the status rows takes over and gives back.
struct SavedConsole {
  int x1, y1, x2, y2;
  int x, y;
  uint8_t attr;
};

SavedConsole OpenStatusRows(Door& d) {
  Screen& s = *d.host.screen;
  // Read before SetWindow and ClrScr, which change the window and the cursor.
  const SavedConsole saved{s.WindowLeft(), s.WindowTop(), s.WindowRight(), s.WindowBottom(),
                           s.WhereX(),     s.WhereY(),    s.TextAttr()};
  const int row = StatusRow(d);
  s.SetWindow(1, row, Screen::kColumns, row + 1);
  s.SetTextAttr(StatusNormalColour(d));
  s.ClrScr();
  return saved;
}

// The order matters. The window goes back first because DrawStatusArea keeps the corner it finds;
// colour and cursor go last because the redraw restores those the dialogue left behind.
void CloseStatusRows(Door& d, const SavedConsole& saved) {
  Screen& s = *d.host.screen;
  s.SetWindow(saved.x1, saved.y1, saved.x2, saved.y2);
  DrawStatusArea(d);
  s.SetTextAttr(saved.attr);
  s.GotoXY(saved.x, saved.y);
}

// A new PAGESTAT.RA with the one digit, in place of the old one as a whole; a file that cannot
// be made is left as it was (the state still holds for this run).
void WritePagingState(Door& d, char state) {
  d.host.files->Rewrite(d.session.system_dir + "pagestat.ra", std::string{state, '\r', '\n'});
}

}  // namespace

void NewSecurityDialogue(Door& d) {
  const SavedConsole saved = OpenStatusRows(d);
  Screen& s = *d.host.screen;
  s.GotoXY(1, 1);
  s.Write("New security: ");
  uint16_t security = d.session.user.Security();
  EditWord(d, security);
  // Needs no test for Esc: the editor then leaves the old level in the variable, and storing it
  // again changes nothing.
  d.session.user.SetSecurity(security);
  CloseStatusRows(d, saved);
}

void PagingOverrideDialogue(Door& d) {
  const SavedConsole saved = OpenStatusRows(d);
  Screen& s = *d.host.screen;
  const uint8_t normal = StatusNormalColour(d), highlight = StatusHighlightColour(d);
  const char state = d.session.paging_state;
  // The states '1' to '3' match options 1 to 3. From 0, Left goes to option 3 and Right to option
  // 1.
  int selected = state >= '1' && state <= '3' ? state - '0' : 0;  // 0: none of them
  for (;;) {
    s.GotoXY(1, 1);
    s.SetTextAttr(normal);
    s.Write(" ");
    for (int option = 1; option <= 3; ++option) {
      s.SetTextAttr(option == selected ? highlight : normal);
      s.Write(kPagingOptions[option - 1]);
    }
    s.SetTextAttr(normal);
    s.GotoXY(1, 2);
    const uint16_t key = ReadLocalKey(d);
    if (key::CharacterOf(key) == kEsc) break;
    if (key::CharacterOf(key) == kEnter) {
      d.session.paging_state = static_cast<char>('0' + selected);
      WritePagingState(d, d.session.paging_state);
      break;
    }
    // Arrows arrive with character 0. A number-pad digit can share an arrow's scan code but
    // carries a character, so it is passed over here.
    if (key::CharacterOf(key) != 0) continue;
    if (key::ScanOf(key) == kScanLeft) selected = selected <= 1 ? 3 : selected - 1;
    if (key::ScanOf(key) == kScanRight) selected = selected >= 3 ? 1 : selected + 1;
  }
  CloseStatusRows(d, saved);
}

}  // namespace veluna
