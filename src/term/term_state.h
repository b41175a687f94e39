#pragma once
// Output channel, expander, interpreter and input-field state of one run.
#include <cstdint>
#include <optional>
#include <string>

namespace veluna {

// Colours of typed and echoed text by character class (PC colour numbers), in this order.
struct ColourSet {
  uint8_t punctuation = 0, digits = 0, capitals = 0, small = 0, high = 0, background = 0;
};

// Input field styles.
constexpr uint8_t kFieldPlain = 0, kFieldMasked = 2, kFieldCapitalised = 3;

// Settings of the next input field; they stay until a caller changes them.
struct InputField {
  ColourSet colours;
  uint16_t pattern_colour = 0x000F;  // low byte foreground, high byte background
  uint8_t style = kFieldPlain;
  bool capitalise = false;  // with kFieldCapitalised: typed words get a capital first letter
};

// The text macro expander, kept between writes so a code may span two texts.
struct ExpanderState {
  uint8_t introducer = 0;  // 0 "@", 6 control-F, 11 control-K
  uint8_t state = 0;       // 0 idle, 1 introducer seen, 2 colour, 3 digits, 4 file name
  std::string collected;   // at most 70 characters
  uint8_t field_width = 2;
};

// The local screen interpreter of ANSI and AVATAR sequences.
struct InterpreterState {
  uint8_t ansi = 0;    // 0 idle, 1 after ESC, 2 inside ESC [
  uint8_t avatar = 0;  // 0 idle, 1 repeat, 2 command, 3 attribute, 4 position
  std::string params;  // at most 255 characters
  uint8_t saved_column = 1, saved_row = 1;
};

// What SaveScreen keeps for the next full repaint.
struct SavedScreenState {
  uint8_t column = 1, row = 1;
  uint8_t foreground = 7, background = 0;
};

struct TermState {
  bool local_output_off = false;
  // The colour the caller's terminal is believed to have; background 8..15 carries the blink bit.
  uint8_t cached_foreground = 7, cached_background = 0;
  InputField field;
  ExpanderState expander;
  InterpreterState interpreter;
  SavedScreenState saved_screen;
  // Hour clock value of the last inactivity second; unset until the count-down first runs.
  std::optional<int32_t> last_inactivity_tick;
  // Display files, prompt files and language prompts being shown, each from inside the one
  // before (a file can show itself or another that shows it back).
  uint8_t show_depth = 0;
  uint16_t shows_inside = 0;  // shows since the outermost one began, itself included
  uint8_t prompts_playing = 0;
  bool prompt_answered = false;  // an inner prompt's Enter answers the prompts it is shown in
};

}  // namespace veluna
