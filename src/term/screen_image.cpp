// Screen images and the repaints that bring both screens back to one.
#include "term/screen_image.h"

#include <algorithm>
#include <string>

#include "door_context.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr int kRowBytes = Screen::kColumns * 2;
constexpr uint8_t kRunColour = 3;
constexpr int kMinBlankSkip = 5;   // ANSI: this many blanks go as a cursor-forward sequence
constexpr int kMinAvatarRun = 4;   // AVATAR: this many equal cells go as one repeat command

uint8_t Char(const ScreenImage& image, int row, int column) {
  return image[(row - 1) * kRowBytes + (column - 1) * 2];
}
uint8_t Attr(const ScreenImage& image, int row, int column) {
  return image[(row - 1) * kRowBytes + (column - 1) * 2 + 1];
}

bool Blank(uint8_t ch, uint8_t at) { return ch == ' ' && (at & 0x70) == 0; }

int RepaintHeight(Door& d) {
  return std::min<int>(d.session.screen_rows, d.host.screen->WindowBottom());
}

// An image is video memory: control codes in it are glyphs to place, not orders to obey, and
// its bottom right cell is placed without scrolling the window.
void DrawGlyph(Screen& screen, uint8_t ch) {
  int row = screen.CursorRow(), column = screen.CursorColumn();
  bool last_cell = row == screen.WindowBottom() && column == screen.WindowRight();
  bool control = ch == 7 || ch == 8 || ch == 10 || ch == 13;
  if (!last_cell && !control) {
    screen.WriteChar(ch);
    return;
  }
  if (!last_cell) screen.WriteChar(' ');
  screen.Put(row, column, Cell{ch, screen.TextAttr()});
}

void DrawLocally(Door& d, uint8_t attr, uint8_t ch, int count) {
  if (d.term.local_output_off) return;
  d.host.screen->SetTextAttr(attr);
  for (int i = 0; i < count; ++i) DrawGlyph(*d.host.screen, ch);
}

// One cell of an image, in the current colour: a glyph as it stands, so a character such as "@",
// control-A or control-F that a person typed is drawn again and not taken as a code or a wait.
void SendCell(Door& d, uint8_t ch) {
  SendRemote(d, std::string(1, static_cast<char>(ch)));
  if (!d.term.local_output_off) DrawGlyph(*d.host.screen, ch);
}

std::string CursorRowStart(int row) { return "\x1b[" + std::to_string(row) + ";1H"; }

// Rows skipped as blank are crossed with one move to the start of the row about to be drawn.
void FlushPendingLines(Door& d, int& pending_lines, int row) {
  if (pending_lines == 0) return;
  GotoXY(d, 1, row);
  pending_lines = 0;
}

void RepaintAnsi(Door& d, const ScreenImage& image, int height) {
  int pending_lines = 0;
  for (int r = 1; r <= height; ++r) {
    int blanks = 0;
    for (int c = 1; c <= Screen::kColumns; ++c) {
      uint8_t ch = Char(image, r, c), at = Attr(image, r, c);
      if (Blank(ch, at)) {
        ++blanks;
        continue;
      }
      FlushPendingLines(d, pending_lines, r);
      if (blanks > 0) {
        if (blanks < kMinBlankSkip) {
          SetColour(d, kRunColour);
          SendRemote(d, std::string(blanks, ' '));
        } else {
          SendRemote(d, "\x1b[" + std::to_string(blanks) + "C");
        }
        DrawLocally(d, kRunColour, ' ', blanks);
        blanks = 0;
      }
      SetColour(d, at);
      // The bottom right cell would scroll the caller's screen.
      if (r != height || c != Screen::kColumns) SendRemote(d, std::string(1, static_cast<char>(ch)));
      DrawLocally(d, at, ch, 1);
    }
    if (Char(image, r, Screen::kColumns) == ' ') {
      ++pending_lines;
    } else {
      SendRemote(d, CursorRowStart(r + 1));
    }
  }
}

struct AvatarRun {
  uint8_t ch = 0, attr = kRunColour;
  int count = 0;

  void Flush(Door& d) {
    if (count == 0) return;
    SetColour(d, attr);
    if (count < kMinAvatarRun) {
      SendRemote(d, std::string(count, static_cast<char>(ch)));
    } else {
      SendRemote(d, std::string{0x19, static_cast<char>(ch), static_cast<char>(count)});
    }
    DrawLocally(d, attr, ch, count);
  }
};

void RepaintAvatar(Door& d, const ScreenImage& image, int height) {
  int pending_lines = 0;
  AvatarRun run;
  for (int r = 1; r <= height; ++r) {
    run.count = 0;
    run.ch = 0;
    uint8_t at = 0;
    for (int c = 1; c <= Screen::kColumns; ++c) {
      uint8_t ch = Char(image, r, c);
      at = Attr(image, r, c);
      // A space keeps its background and takes the run's foreground, so it can continue a run.
      if (ch == ' ') at = static_cast<uint8_t>((at & 0x70) | (run.attr & 0x8F));
      if (ch == run.ch && at == run.attr) {
        ++run.count;
      } else {
        FlushPendingLines(d, pending_lines, r);
        run.Flush(d);
        run.count = 1;
      }
      run.ch = ch;
      run.attr = at;
    }
    if (Blank(Char(image, r, Screen::kColumns), Attr(image, r, Screen::kColumns))) {
      ++pending_lines;
    } else {
      // A row of equal cells that continued the last row's run has not crossed the skipped rows.
      FlushPendingLines(d, pending_lines, r);
      SetColour(d, at);
      run.Flush(d);
      SendRemote(d, std::string{0x16, 0x08, static_cast<char>(r + 1), 1});
    }
  }
}

}  // namespace

void SaveScreen(Door& d, ScreenImage& image) {
  const Screen& screen = *d.host.screen;
  d.term.saved_screen = {static_cast<uint8_t>(screen.WhereX()), static_cast<uint8_t>(screen.WhereY()),
                         d.term.cached_foreground, d.term.cached_background};
  CopyScreen(d, image);
}

void CopyScreen(Door& d, ScreenImage& image) {
  const auto& cells = d.host.screen->Cells();
  for (size_t i = 0; i < cells.size(); ++i) {
    image[2 * i] = cells[i].ch;
    image[2 * i + 1] = cells[i].attr;
  }
}

void RestoreLocalScreen(Door& d, const ScreenImage& image) {
  auto& cells = d.host.screen->MutableCells();
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = Cell{image[2 * i], image[2 * i + 1]};
}

void RepaintAll(Door& d, const ScreenImage& image) {
  if (PlainText(d)) return;
  int height = RepaintHeight(d);
  ForceColour(d, kRunColour);
  ClearScreen(d);
  if (!d.term.local_output_off) d.host.screen->ClrScr();
  if (AvatarSet(d)) {
    RepaintAvatar(d, image, height);
  } else {
    RepaintAnsi(d, image, height);
  }
  const SavedScreenState& saved = d.term.saved_screen;
  d.term.cached_foreground = saved.foreground ^ 0x0F;
  d.term.cached_background = saved.background ^ 0x0F;
  SetColour(d, static_cast<uint8_t>(saved.foreground + 16 * saved.background));
  GotoXY(d, saved.column, saved.row);
}

void RepaintChanges(Door& d, const ScreenImage& old_image, const ScreenImage& new_image) {
  GotoXY(d, 1, 1);
  int height = RepaintHeight(d);
  int next_row = 1, next_column = 1;  // where the cursor stands after the last cell drawn
  for (int r = 1; r <= height; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      uint8_t ch = Char(new_image, r, c), at = Attr(new_image, r, c);
      if (ch == Char(old_image, r, c) && at == Attr(old_image, r, c)) continue;
      if (r != next_row || c != next_column) GotoXY(d, c, r);
      SetColour(d, at);
      SendCell(d, ch);
      next_row = r;
      next_column = c + 1;
    }
  }
}

}  // namespace veluna
