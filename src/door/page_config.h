#pragma once
// The values of the door's configuration file VELUNA!.CTL, in the order of the file's keys.
// All zeros and empty texts until the configuration is read.
#include <array>
#include <cstdint>
#include <string>

#include "term/term_state.h"  // ColourSet

namespace veluna {

// A 1-based screen position: column, then row.
struct ScreenPosition {
  uint8_t column = 0, row = 0;
};

// A colour pair: foreground, then background.
struct ColourPair {
  uint8_t foreground = 0, background = 0;
  uint8_t Attribute() const { return static_cast<uint8_t>(foreground + 16 * background); }
};

// Texts hold at most the length named beside them (kPageText or kChatProgram characters).
struct PageConfig {
  std::string log_file;       // LOGFILE: the door log; empty: none
  std::string chat_program;   // CHATPROGRAM: external chat command, "INTERNAL", or empty
  uint16_t leave_msg_area = 0;  // LEAVEMSGAREA: 0 disables the message entry
  std::string input_ansi;     // INPUTANSI
  ScreenPosition input_pos;   // INPUTPOS
  ColourSet input_clr;        // INPUTCLR
  uint8_t input_length = 0;   // INPUTLENGTH
  char input_patt = 0;        // INPUTPATT
  ColourPair input_patt_clr;  // INPUTPATTCLR
  std::string paging_ansi;    // PAGINGANSI
  ScreenPosition page_win_pos;  // PAGEWINPOS
  uint8_t page_win_length = 0;  // PAGEWINLENGTH: 0: no bar
  char page_win_char = 0;       // PAGEWINCHAR
  ColourPair page_win_char_clr;  // PAGEWINCHARCLR
  std::string page_tune;      // PAGETUNE
  std::string vip_tune;       // VIPTUNE
  std::string select_ansi;    // SELECTANSI
  ScreenPosition select_win_pos;  // SELECTWINPOS
  uint8_t select_win_width = 0;   // SELECTWINWIDTH
  ColourSet select_lbar_clr;  // SELECTLBARCLR
  ColourSet select_norm_clr;  // SELECTNORMCLR
  // SELECTEMERGENCY, SELECTMSG2SYSOP, SELECTQUIT: menu entries 1 to 3.
  std::array<std::string, 3> select_entries;
  std::string emergency_ansi;     // EMERGENCYANSI
  std::string emergency_pwd;      // EMERGENCYPWD
  ScreenPosition em_pwd_input_pos;  // EMPWDINPUTPOS
  ColourSet em_pwd_input_clr;     // EMPWDINPUTCLR
  uint8_t em_pwd_input_len = 0;   // EMPWDINPUTLEN
  char em_pwd_patt = 0;           // EMPWDPATT
  ColourPair em_pwd_patt_clr;     // EMPWDPATTCLR
  std::string emergency_tune;     // EMERGENCYTUNE
  uint8_t em_page_duration = 0;   // EMPAGEDURATION: seconds
  std::string em_pwd_false;       // EMPWDFALSE
  std::string overtry_ansi;       // OVERTRYANSI
  std::string page_hours_ansi;    // PAGEHOURSANSI
  ScreenPosition page_hours_pos;  // PAGEHOURSPOS
  ColourPair page_hours_clr;      // PAGEHOURSCLR
};

constexpr size_t kPageText = 80;     // the length of every text key but CHATPROGRAM
constexpr size_t kChatProgram = 10;  // CHATPROGRAM

}  // namespace veluna
