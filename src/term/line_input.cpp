// The input field editor.
#include "term/line_input.h"

#include "door_context.h"
#include "platform/keyboard.h"
#include "term/key_wait.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr char kMask = '*', kOtherMask = '#';

// Run paints the field once, then lets each key change text and repaint only the cells it touched.
// Throughout, 1 <= p <= Length() + 1 and Length() <= max, which keeps the substr calls in range.
// text is the caller's own string, edited directly; start_text is the copy that Esc puts back.
struct Field {
  Door& d;
  uint8_t max;
  char pattern;
  std::string& text;
  const CharSet& allowed;
  std::string start_text;
  size_t p;  // 1-based insertion point
  int start_column, start_row;

  bool Plain() const { return PlainText(d); }
  bool Masked() const { return d.term.field.style == kFieldMasked; }
  size_t Length() const { return text.size(); }

  void Patterns(size_t count) {
    SetColourPair(d, d.term.field.pattern_colour);
    OutText(d, std::string(count, pattern));
  }

  // A masked field shows each typed character as a mask that differs from the empty part's fill,
  // so the caller sees how much was typed, and never what.
  char Mask() const { return pattern == kMask ? kOtherMask : kMask; }

  // Characters of the text as the field shows them, by class, or masked. They are what a person
  // typed, so they are shown as they are, never expanded as codes.
  void Show(std::string_view chars) {
    EchoClassColoured(d, Masked() ? std::string(chars.size(), Mask()) : std::string(chars));
  }

  void GoToStart() { GotoXY(d, start_column, start_row); }

  void Start() {
    Show(text);
    if (!Plain()) Patterns(max - Length());
  }

  void EditingKey(uint16_t code) {
    switch (code) {
      case key::kLeft:
        if (p > 1) --p;
        break;
      case key::kRight:
        if (p < max && p < Length() + 1) ++p;
        break;
      case key::kHome: p = 1; break;
      case key::kEnd: p = Length() + 1; break;
      case key::kDelete:
        // With "ABCD" and p = 2 the tail is "CD": it is drawn from cell 2, a pattern covers the
        // old "D" in cell 4, and text becomes "ACD". At p = max + 1 the cursor stands past the
        // field, so nothing may be drawn.
        if (p <= max) {
          std::string tail = p <= Length() ? text.substr(p) : std::string();
          Show(tail);
          Patterns(1);
          text = text.substr(0, p - 1) + tail;
        }
        break;
      default: break;
    }
  }

  void Backspace() {
    if (p <= 1) return;
    if (p == Length() + 1) {
      OutText(d, "\b");
      if (Plain()) {
        OutText(d, " \b");
      } else {
        Patterns(1);
      }
      --p;
      text.erase(p - 1, 1);
      return;
    }
    // With "ABCD" and p = 3, "CD" is redrawn one cell to the left, the freed cell 4 is filled,
    // text becomes "ACD" and p becomes 2.
    std::string tail = text.substr(p - 1);
    OutText(d, "\b");
    Show(tail);
    if (Plain()) {
      OutText(d, " " + std::string(tail.size() + 1, '\b'));
    } else {
      Patterns(1);
    }
    text = text.substr(0, p - 2) + tail;
    --p;
  }

  // Repaints the text and blanks out the unused patterns; plain text never drew any.
  void Finish() {
    if (Plain()) return;
    GoToStart();
    Show(text);
    OutText(d, std::string(max - Length(), ' '));
  }

  void Abandon() {
    if (Plain()) {
      OutText(d, std::string(p - 1, '\b') + std::string(start_text.size(), ' ') +
                     std::string(start_text.size(), '\b'));
    } else {
      GoToStart();
      Show(start_text);
      OutText(d, std::string(max - start_text.size(), ' '));
    }
    text = start_text;
  }

  // Looks only at the last character of text, so it is right only for a character about to be
  // appended.
  char Capitalised(char c) const {
    if (text.empty() || text.back() == ' ') return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }

  void InsertChar(uint8_t ch) {
    char c = static_cast<char>(ch);
    if (!allowed[ch] || p > max) return;
    if (p == Length() + 1) {
      if (d.term.field.style == kFieldCapitalised && d.term.field.capitalise) c = Capitalised(c);
      text += c;
      Show(std::string_view(&c, 1));
      ++p;
      return;
    }
    // Inside a full field p is still within max, so the length needs its own test.
    if (Length() >= max) return;
    std::string tail = c + text.substr(p - 1);
    text = text.substr(0, p - 1) + tail;
    Show(tail);
    if (Plain()) OutText(d, std::string(tail.size() - 1, '\b'));
    ++p;
  }

  uint8_t Run() {
    Start();
    for (;;) {
      // Puts the cursor back from p before each key, so the editing methods may leave it anywhere;
      // on plain text this does nothing.
      GotoXY(d, start_column + static_cast<int>(p) - 1, start_row);
      KeyEvent event;
      WaitKey(d, event);
      // Plain text gets no cursor keys, so p stays at the end there. Extended keys go on to
      // InsertChar as character 0, so allowed must leave 0 out.
      if (!Plain()) EditingKey(event.Code());
      switch (event.character) {
        case 8: Backspace(); break;
        case 13: Finish(); return kInputEnter;
        case 27: Abandon(); return kInputEsc;
        default: InsertChar(event.character); break;
      }
    }
  }
};

}  // namespace

uint8_t LineInput(Door& d, uint8_t max_length, char pattern, std::string& text, const CharSet& allowed) {
  // A longer text would make the unsigned max - Length() wrap to a huge fill count.
  if (text.size() > max_length) text.resize(max_length);
  Field field{d, max_length, pattern, text, allowed, text, text.size() + 1,
              d.host.screen->WhereX(), d.host.screen->WhereY()};
  return field.Run();
}

}  // namespace veluna
