// The caller sees what the sysop sees: the bytes sent to the caller, replayed into an independent
// terminal emulator (xterm, headless, under node), give the cells of the door's local screen.
//
// Differences between a PC console and xterm that the fixtures keep clear of, on purpose:
// the PC wraps as soon as column 80 is written (xterm defers it to the next character), and the
// PC's form feed clears the screen (xterm's is a line feed), and the local interpreter's tab
// stops are columns 8, 16, 24 ... where a terminal's are 9, 17, 25 ... render.js adds the cursor home that
// a PC ANSI terminal does on ESC [2J. Blank cells are compared by background only: their
// foreground cannot be seen.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/cp437.h"
#include "rig/test_processes.h"
#include "term/display_file.h"
#include "term/online_message.h"
#include "term/output.h"
#include "term/screen_image.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;
using term_test::WriteFile;

const std::filesystem::path kScriptDir = std::filesystem::path(VELUNA_SOURCE_DIR) / "tests/term/xterm";

std::string FindNode() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path node = std::filesystem::path(dir) / "node";
    if (std::filesystem::exists(node)) return node.string();
  }
  return {};
}

struct XtermCells {
  std::vector<Cell> cells;  // 80 x 25, CP437 characters
};

std::string Cp437Map() {
  std::string json = "[";
  for (int b = 0; b < 256; ++b) json += (b ? "," : "") + std::to_string(Cp437ToUnicode(static_cast<uint8_t>(b)));
  return json + "]";
}

uint8_t ToCp437(uint32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  for (int b = 0x80; b < 256; ++b) {
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) == code_point) return static_cast<uint8_t>(b);
  }
  return '?';
}

class XtermRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = FindNode();
    if (node_.empty()) GTEST_SKIP() << "node is not on PATH: the xterm round trip needs Node.js";
    if (!std::filesystem::exists(kScriptDir / "node_modules/@xterm/headless")) {
      GTEST_SKIP() << "@xterm/headless is not installed: run `make deps` (npm install in tests/term/xterm)";
    }
  }

  // The caller's bytes through xterm.
  XtermCells Replay(TermRig& rig, const std::string& stream, bool avatar) {
    WriteFile(rig.t->dir / "stream.bin", stream);
    WriteFile(rig.t->dir / "cp437.json", Cp437Map());
    std::string command = "'" + node_ + "' '" + (kScriptDir / "render.js").string() + "' '" +
                          (rig.t->dir / "stream.bin").string() + "' '" + (rig.t->dir / "cp437.json").string() + "'" +
                          (avatar ? " --avatar" : "");
    const std::string output = RunShellCommand(command).output;
    XtermCells result;
    size_t pos = output.find("\"cells\":[");
    if (pos == std::string::npos) {
      ADD_FAILURE() << "render.js gave no cells: " << output;
      return result;
    }
    const char* p = output.c_str() + pos + 9;
    while (result.cells.size() < 80 * 25) {
      char* end = nullptr;
      while (*p && (*p < '0' || *p > '9')) ++p;
      unsigned long code = std::strtoul(p, &end, 10);
      p = end;
      while (*p && (*p < '0' || *p > '9')) ++p;
      unsigned long attr = std::strtoul(p, &end, 10);
      p = end;
      result.cells.push_back(Cell{ToCp437(static_cast<uint32_t>(code)), static_cast<uint8_t>(attr)});
    }
    return result;
  }

  // Every cell of the local screen against the emulator's.
  void ExpectSameCells(TermRig& rig, const XtermCells& xterm) {
    ASSERT_EQ(xterm.cells.size(), 80u * 25u);
    int mismatches = 0;
    for (int row = 1; row <= 25 && mismatches < 10; ++row) {
      for (int column = 1; column <= 80 && mismatches < 10; ++column) {
        Cell local = rig.At(row, column), remote = xterm.cells[(row - 1) * 80 + column - 1];
        bool same = local.ch == remote.ch &&
                    (local.ch == ' ' ? (local.attr & 0x70) == (remote.attr & 0x70) : local.attr == remote.attr);
        if (!same) {
          ++mismatches;
          ADD_FAILURE() << "row " << row << " column " << column << ": local '" << local.ch << "' "
                        << std::hex << int(local.attr) << ", caller '" << remote.ch << "' " << int(remote.attr)
                        << std::dec << "\nlocal row:  " << rig.RowText(row);
        }
      }
    }
  }

  void ShowAndCompare(Emulation emulation, const std::string& extension, const std::string& content) {
    TermRig rig(emulation);
    WriteFile(rig.t->system_dir / ("SCREEN." + extension), content);
    DisplayFile(rig.d, rig.d.session.system_dir + "SCREEN");
    ExpectSameCells(rig, Replay(rig, rig.Sent(), emulation == Emulation::kAvatar));
  }

  std::string node_;
};

std::string AnsiScreen() {
  std::string s = "\x1b[2J\x1b[1;1H";
  s += "\x1b[1;33;44m VELUNA PAGE \x1b[0m\r\n";
  s += "\x1b[31mred \x1b[1mbright red \x1b[5mblinking\x1b[0m plain\r\n";
  s += "\xC9" + std::string(30, '\xCD') + "\xBB\r\n";
  s += "\xBA\x1b[36m box text in cyan          \x1b[37m\xBA\r\n";
  s += "\xC8" + std::string(30, '\xCD') + "\xBC\r\n";
  s += "\x1b[10;20H\x1b[32mAt column 20 row 10";
  s += "\x1b[3A\x1b[5Cup three right five";
  s += "\x1b[s\x1b[20;1H\x1b[1;35mbottom line\x1b[u\x1b[0m!";
  s += "\x1b[12;1H\x1b[44mblue background, then the rest of the line cleared\x1b[K\x1b[0m";
  s += "\x1b[14;1H\x1b[32;41mgreen on red\x1b[7m reversed\x1b[0m";
  s += "\x1b[16;1H\x1b[8Ceight right\x1b[1;34m blue";
  s += "\x1b[18;1H@X4Edoor colour code @X07and back to grey";
  s += "\x1b[19;1HABCDEFGH\x1b[3D\x1b[Kxyz\x1b[2Cq";
  s += "\x1b[22;1H" + std::string(79, '\xC4');
  s += "\x1b[23;1H\x1b[1;37;41m\xB0\xB1\xB2\xDB\x1b[0m\r\n\x1b[4Cafter a line end";
  return s;
}

TEST_F(XtermRoundTrip, AnsiScreenWithColoursCursorMovesAndClears) { ShowAndCompare(Emulation::kAnsi, "ANS", AnsiScreen()); }

TEST_F(XtermRoundTrip, AnsiScreenClearedHalfwayAndDrawnAgain) {
  ShowAndCompare(Emulation::kAnsi, "ANS",
                 "FIRST SCREEN\r\n\x1b[5;5HMORE\x1b[44m\x1b[2J\x1b[33mSECOND SCREEN ON BLUE\x1b[0m\r\nnext line");
}

std::string AvatarScreen() {
  std::string s = "\x0c";
  s += "\x16\x01\x1e" "\x19\xc4\x30" " TITLE \r\n";
  s += "\x16\x08\x03\x05" "\x16\x01\x0c" "red at column 5, row 3";
  s += "\x16\x08\x05\x01" "\x16\x01\x9f" "blinking white on blue";
  s += "\x16\x08\x07\x01" "\x16\x01\x07" "ABCDEF" "\x16\x05\x16\x05\x16\x05" "\x16\x07" "xy";
  s += "\x16\x08\x09\x0a" "\x16\x03\x16\x03" "up2" "\x16\x04" "\x16\x06\x16\x06" "dr";
  s += "\x16\x08\x0b\x01" "\x19 \x05" "\x16\x01\x2f" "\x19*\x0a" "\x16\x01\x07" "\x19\xdb\x03";
  s += "\x16\x08\x0d\x01" "\x16\x01\x4e" "@X1Fcolour code in AVATAR" "\x16\x01\x07";
  s += "\x16\x08\x0f\x01" "\x19-\x4f";
  return s;
}

TEST_F(XtermRoundTrip, AvatarScreenWithRepeats) { ShowAndCompare(Emulation::kAvatar, "AVT", AvatarScreen()); }

// The full repaint, compressed for each emulation, rebuilds the screen for the caller.
TEST_F(XtermRoundTrip, RepaintAllRebuildsTheScreenForTheCaller) {
  for (Emulation emulation : {Emulation::kAnsi, Emulation::kAvatar}) {
    TermRig rig(emulation);
    WriteFile(rig.t->system_dir / "SCREEN.ANS", AnsiScreen());
    WriteFile(rig.t->system_dir / "SCREEN.AVT", AvatarScreen());
    DisplayFile(rig.d, rig.d.session.system_dir + "SCREEN");
    ScreenImage image{};
    SaveScreen(rig.d, image);
    rig.ClearSent();
    RepaintAll(rig.d, image);
    SCOPED_TRACE(term_test::EmulationName(emulation));
    ExpectSameCells(rig, Replay(rig, rig.Sent(), emulation == Emulation::kAvatar));
  }
}

// The caller's screen after an online message box is what it was before.
TEST_F(XtermRoundTrip, OnlineMessageBoxIsRepaintedAwayForTheCaller) {
  TermRig rig(Emulation::kAnsi);
  rig.d.session.semaphore_dir = rig.t->system_dir.string() + "/";
  WriteFile(rig.t->system_dir / "SCREEN.ANS", AnsiScreen());
  DisplayFile(rig.d, rig.d.session.system_dir + "SCREEN");
  WriteFile(rig.t->system_dir / "NODE1.RA", "A message from node 2\r\n@X0Ein yellow\r\n");
  rig.t->keys->Push(key::kEnter, 100);
  CheckOnlineMessage(rig.d);
  ExpectSameCells(rig, Replay(rig, rig.Sent(), false));
}

}  // namespace
}  // namespace veluna
