// The transfer window on the local screen: its image, the values written into it, and the
// screen it leaves behind.
#include "zmodem/transfer_window.h"

#include <gtest/gtest.h>

#include "recording_progress.h"
#include "rig/test_door.h"
#include "scripted_sender.h"
#include "zmodem/zmodem_receive.h"

namespace veluna {
namespace {

using zmodem_test::BinaryHeader;
using zmodem_test::FileInformation;
using zmodem_test::FileOffer;
using zmodem_test::HexHeader;
using zmodem_test::Subpacket;

// Rows and columns count from 1 as on the screen, while the string counts from 0, hence column -
// 1. A width past the end of the row gives a shorter string rather than an error.
std::string Text(const Screen& screen, int row, int column, size_t width) {
  return screen.RowText(row).substr(column - 1, width);
}

// Shows the window's cells each time the display is brought up to date.
class CountingDisplay : public Display {
 public:
  // Counts the calls of Refresh, so a test can tell how often the view was really redrawn.
  int refreshes = 0;
  // One entry for each refresh: the 14 cells from row 9, column 34, where the open window has its
  // title. The first and last entries show whether the window was up at those moments.
  std::vector<std::string> titles;
  void Refresh(const Screen& screen) override {
    ++refreshes;
    titles.push_back(Text(screen, 9, 34, 14));
  }
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : t(MakeTestDoor()), window(t->door) {}
  Screen& screen() { return *t->door.host.screen; }
  std::string At(int row, int column, size_t width) { return Text(screen(), row, column, width); }

  // Must stay declared before `window`: members are built in this order and destroyed in reverse,
  // so the door exists before the window is made on it and outlives it.
  std::unique_ptr<TestDoor> t;
  TransferWindow window;
};

// One run of text in a single colour. A label whose colour changes part way takes several cases,
// as the title does with "BR", "AXO! ", "Z-M" and "ODEM".
struct CellCase {
  int row, column;
  const char* text;
  uint8_t attr;  // of every character of the text
};

class WindowImage : public WindowTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(WindowImage, ShowsTheFrameAndLabels) {
  const CellCase& c = GetParam();
  window.Open();
  std::string text = c.text;
  EXPECT_EQ(At(c.row, c.column, text.size()), text);
  // The text alone could match in the wrong colour, so the attribute of each cell under it is
  // compared as well.
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(screen().At(c.row, c.column + static_cast<int>(i)).attr, c.attr) << c.row << "," << c.column + i;
  }
}

// The top and left edges carry 0x19, the right and bottom ones 0x10. Of the mixed corners, the one
// at 8,70 goes with the right edge and the one at 18,11 with the left.
INSTANTIATE_TEST_SUITE_P(
    Transfer, WindowImage,
    ::testing::Values(CellCase{8, 11, "\xDA", 0x19}, CellCase{8, 12, "\xC4\xC4\xC4", 0x19},
                      CellCase{8, 69, "\xC4", 0x19}, CellCase{8, 70, "\xBF", 0x10},
                      CellCase{9, 34, "BR", 0x1B}, CellCase{9, 36, "AXO! ", 0x13}, CellCase{9, 41, "Z-M", 0x1B},
                      CellCase{9, 44, "ODEM", 0x13}, CellCase{11, 13, "Fi", 0x1B}, CellCase{11, 15, "le", 0x13},
                      CellCase{11, 18, "na", 0x1B}, CellCase{11, 20, "me", 0x13}, CellCase{11, 23, "..:", 0x1F},
                      CellCase{11, 44, "Es", 0x1B}, CellCase{11, 46, "t", 0x13}, CellCase{11, 47, ".", 0x1F},
                      CellCase{11, 49, "ti", 0x1B}, CellCase{11, 54, "..:", 0x1F}, CellCase{12, 13, "Fi", 0x1B},
                      CellCase{12, 18, "si", 0x1B}, CellCase{12, 20, "ze", 0x13}, CellCase{12, 44, "Err", 0x1B},
                      CellCase{12, 47, "ors", 0x13}, CellCase{12, 51, ".....:", 0x1F},
                      CellCase{13, 13, "Pos", 0x1B}, CellCase{13, 16, "ition", 0x13}, CellCase{13, 22, "...:", 0x1F},
                      CellCase{13, 44, "La", 0x1B}, CellCase{13, 46, "st", 0x13}, CellCase{13, 49, "Fr", 0x1B},
                      CellCase{13, 51, "ame", 0x13}, CellCase{13, 55, ".:", 0x1F}, CellCase{14, 13, "Cp", 0x1B},
                      CellCase{14, 15, "s", 0x13}, CellCase{14, 17, "ra", 0x1B}, CellCase{14, 19, "te", 0x13},
                      CellCase{14, 22, "...:", 0x1F}, CellCase{15, 13, "Sta", 0x1B}, CellCase{15, 16, "tus", 0x13},
                      CellCase{15, 20, ".....:", 0x1F}, CellCase{16, 27, "0%", 0x13}, CellCase{16, 47, "50%", 0x13},
                      CellCase{16, 65, "100%", 0x13}, CellCase{17, 13, "Prog", 0x1B}, CellCase{17, 17, "ress", 0x13},
                      CellCase{17, 26, "[", 0x1F}, CellCase{17, 67, "]", 0x1F}, CellCase{9, 11, "\xB3", 0x19},
                      CellCase{17, 11, "\xB3", 0x19}, CellCase{9, 70, "\xB3", 0x10}, CellCase{17, 70, "\xB3", 0x10},
                      CellCase{18, 11, "\xC0", 0x19}, CellCase{18, 12, "\xC4", 0x10}, CellCase{18, 69, "\xC4", 0x10},
                      CellCase{18, 70, "\xD9", 0x10}));

// The two marks sit directly against the window, one above its top left corner and one beside its
// right edge, so a window one row or column too large would overwrite them.
TEST_F(WindowTest, CoversRows8To18Columns11To70OnBlueAndNothingElse) {
  screen().Put(7, 11, Cell{'x', 0x07});
  screen().Put(12, 71, Cell{'y', 0x07});
  window.Open();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool inside = row >= 8 && row <= 18 && column >= 11 && column <= 70;
      Cell cell = screen().At(row, column);
      if (inside) {
        // Only the high four bits, the background, are compared, because the foreground differs
        // between frame, labels and values.
        EXPECT_EQ(cell.attr & 0xF0, 0x10) << row << "," << column;
      } else if (!(row == 7 && column == 11) && !(row == 12 && column == 71)) {
        // Cells outside must still equal a default Cell, which holds because the fixture's screen
        // has had nothing but the two marks put on it.
        EXPECT_EQ(cell, Cell{}) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(screen().At(7, 11).ch, 'x');
  EXPECT_EQ(screen().At(12, 71).ch, 'y');
  // Columns 27 to 66 are the 40 cells of the progress bar, between the brackets at 26 and 67; they
  // start out blank.
  EXPECT_EQ(At(17, 27, 40), std::string(40, ' '));
}

TEST_F(WindowTest, CloseGivesBackTheScreenCursorAndColour) {
  screen().Write("some text on the screen");
  // Column first, then row, the other way round from Put and At. Position and colour are set to
  // values that Open changes or could change, so that Close has something to restore.
  screen().GotoXY(5, 3);
  screen().SetTextAttr(0x4E);
  // Plain `auto` makes a copy of the cells; a reference would follow the window's drawing and the
  // comparison after Close would prove nothing.
  const auto before = screen().Cells();
  window.Open();
  EXPECT_FALSE(screen().CursorVisible());
  EXPECT_EQ(screen().TextAttr(), 0x1B);
  window.ShowStatus("Receiving File...");
  window.Close();
  EXPECT_TRUE(screen().Cells() == before);
  EXPECT_EQ(screen().WhereX(), 5);
  EXPECT_EQ(screen().WhereY(), 3);
  EXPECT_EQ(screen().TextAttr(), 0x4E);
  EXPECT_TRUE(screen().CursorVisible());
}

// As many cells are compared as row1 and row2 have characters, so their trailing blanks check that
// nothing was drawn past the expected text.
struct CrunchCase {
  std::vector<uint8_t> image;
  std::string row1, row2;  // the first cells of the two rows the image starts on
  uint8_t first_attr;
};

class Crunched : public WindowTest, public ::testing::WithParamInterface<CrunchCase> {};

TEST_P(Crunched, Expands) {
  const CrunchCase& c = GetParam();
  // The offset counts two bytes a cell and 80 cells a row: 2 * (80 + 2) is 164, one whole row and
  // two cells on, which is row 2, column 3 counted from 1.
  ExpandCrunched(t->door, c.image.data(), c.image.size(), 2 * (80 + 2));  // row 2, column 3
  EXPECT_EQ(At(2, 3, c.row1.size()), c.row1);
  EXPECT_EQ(At(3, 3, c.row2.size()), c.row2);
  EXPECT_EQ(screen().At(2, 3).attr, c.first_attr);
}

// Codes 0 to 15 set the foreground and 16 to 23 the background: 14 then 17 gives 0x1E, and 20 then
// 7 gives 0x47. Blink adds 0x80, so 27 then 4 gives 0x84. Only the first cell's attribute is
// checked.
INSTANTIATE_TEST_SUITE_P(
    Transfer, Crunched,
    ::testing::Values(CrunchCase{{'A', 'B', 24, 'C'}, "AB ", "C  ", 0x00},  // a new row keeps the left edge
                      CrunchCase{{14, 17, 'x', 25, 2, 'y'}, "x   y", "     ", 0x1E},  // 25 n: n + 1 blanks
                      CrunchCase{{26, 3, '-', '|'}, "----|", "     ", 0x00},          // 26 n c: n + 1 times c
                      CrunchCase{{27, 4, 'b', 27, 'n'}, "bn", "  ", 0x84},           // 27 toggles blink
                      CrunchCase{{28, 29, 30, 31, 'z'}, "z ", "  ", 0x00},            // 28-31 do nothing
                      CrunchCase{{'q', 26, 5}, "q     ", "      ", 0x00},             // a cut-off run draws nothing
                      CrunchCase{{20, 7, 'w', 16, 'v'}, "wv", "  ", 0x47}));

// Ten bits go to a byte: 12000 bytes at 2400 take 50 seconds, 0.83 minutes. Zero is written
// without decimals, and blanks cover the longer text before it. The largest size fills all 12
// cells, so its "min." is cut to "mi".
TEST_F(WindowTest, EstimateInMinutesWithTwoPlaces) {
  window.Open();
  window.ShowEstimate(12000, 2400);
  EXPECT_EQ(At(11, 58, 12), "0.83min.    ");
  window.ShowEstimate(0, 2400);
  EXPECT_EQ(At(11, 58, 12), "0min.       ");
  window.ShowEstimate(0xFFFFFFFF, 300);  // in 64 bits: no overflow
  EXPECT_EQ(At(11, 58, 12), "2386092.94mi");
}

struct BarCase {
  uint32_t size, position;
  uint32_t cells;
};

class ProgressBar : public WindowTest, public ::testing::WithParamInterface<BarCase> {};

// The size has to be shown before the position, since the bar is the position measured against it.
// The closing bracket and the text colour are checked afterwards because drawing the bar could
// spoil either.
TEST_P(ProgressBar, GrowsWithThePositionInsideItsBrackets) {
  const BarCase& c = GetParam();
  window.Open();
  window.ShowFileSize(c.size);
  window.ShowPosition(c.position);
  EXPECT_EQ(At(17, 27, 40), std::string(c.cells, '\xFE') + std::string(40 - c.cells, ' '));
  EXPECT_EQ(screen().At(17, 67), (Cell{']', 0x1F}));
  EXPECT_EQ(screen().TextAttr(), 0x1B);
}

// At 4000 bytes each of the 40 cells stands for 100, so position 2000 fills 20.
INSTANTIATE_TEST_SUITE_P(Transfer, ProgressBar,
                         ::testing::Values(BarCase{4000, 2000, 20}, BarCase{4000, 0, 0}, BarCase{4000, 4000, 40},
                                           BarCase{39, 0, 40},  // under 40 bytes: full from the start
                                           BarCase{4000, 9000, 40}));  // beyond the size: held at 40

// The position is padded to the digits of the size: 123456 has six, so 42 gets four blanks before
// it. Rates are cut, not rounded: 4000000 bytes in 2.01 s give 1990049, and in 12.01 s 333055.
TEST_F(WindowTest, PositionRightAlignedToTheSizeAndTheRateOnceTimeHasPassed) {
  window.Open();
  window.ShowFileSize(123456);
  EXPECT_EQ(At(12, 27, 12), "123456      ");
  window.ResetRate();
  window.ShowPosition(42);
  EXPECT_EQ(At(13, 27, 12), "    42      ");
  EXPECT_EQ(At(14, 27, 8), "        ");  // the first position only starts the clock
  t->clock->Advance(2000);
  window.ShowPosition(20000);
  EXPECT_EQ(At(13, 27, 12), " 20000      ");
  // 20000 bytes in 2.01 s: the first reading counts from a hundredth before it.
  EXPECT_EQ(At(14, 27, 16), "9950            ");
  window.ShowPosition(4000000);
  EXPECT_EQ(At(14, 27, 16), "1990049         ");
  t->clock->Advance(10000);
  window.ShowPosition(4000000);
  EXPECT_EQ(At(14, 27, 16), "333055          ");  // a shorter rate leaves no digits behind
  // Starts the timing afresh: 10 bytes in 1.01 s give 9, where the old start would have given 0.
  window.ResetRate();
  window.ShowPosition(10);
  t->clock->Advance(1000);
  window.ShowPosition(10);
  EXPECT_EQ(At(14, 27, 16), "   9            ");  // right-aligned in four
}

// The status holds 31 characters and the name 11. Reading one cell more than that shows that the
// cut text does not spill over, and a shorter value must blank what the longer one left.
TEST_F(WindowTest, TextFieldsAreCutOrBlankedToTheirWidth) {
  window.Open();
  window.ShowStatus(std::string(40, 'S'));
  EXPECT_EQ(At(15, 27, 32), std::string(31, 'S') + " ");
  window.ShowStatus("Receiving File...");
  EXPECT_EQ(At(15, 27, 31), "Receiving File..." + std::string(14, ' '));
  window.ShowFileName("VERYLONGNAME.ZIP");
  EXPECT_EQ(At(11, 27, 12), "VERYLONGNAM ");
  window.ShowFileName("A.B");
  EXPECT_EQ(At(11, 27, 11), "A.B        ");
  window.ShowErrors(12);
  window.ShowErrors(0);
  EXPECT_EQ(At(12, 58, 12), "0           ");
}

TEST_F(WindowTest, FrameNamesAndCodesOutsideTheTable) {
  window.Open();
  const std::pair<int, const char*> names[] = {{0, "RQINIT   "}, {4, "FILE     "}, {14, "CHALLENGE"},
                                               {15, "COMPLETE "}, {19, "STDERR   "}, {-1, "ERROR    "},
                                               {-2, "TIMEOUT  "}, {-3, "NOCARRIER"}};
  for (auto [code, name] : names) {
    window.ShowFrame(code);
    EXPECT_EQ(At(13, 58, 9), name) << code;
  }
  // 20 and -4 are the first codes past either end of the known range, -3 to 19, and 256 + 'k' is
  // 363, well above it. All of them fall back to the last name.
  for (int code : {20, -4, 256 + 'k'}) {
    window.ShowFrame(code);
    EXPECT_EQ(At(13, 58, 9), "NOCARRIER") << code;
  }
}

TEST_F(WindowTest, LineThatCannotBeOpenedIsToldOnTheLocalScreen) {
  window.Open();
  window.ShowLineUnavailable(1, 19200);
  EXPECT_EQ(At(1, 1, 15), "Unable to open:");
  EXPECT_EQ(At(2, 1, 7), "Port: 1");
  EXPECT_EQ(At(3, 1, 11), "Baud: 19200");
  // The message is for the local screen only; nothing of it may go out on the caller's line.
  EXPECT_TRUE(t->line->Sent().empty());
}

TEST_F(WindowTest, TheSysopsViewIsRefreshedAtMostTenTimesASecond) {
  auto display = std::make_unique<CountingDisplay>();
  // The door's host takes ownership of the display below, so this plain pointer is kept to read
  // the counters; it is good only while the host keeps that display.
  CountingDisplay* counting = display.get();
  t->door.host.display = std::move(display);
  window.Open();
  // The test clock stands still here, so Open and a thousand positions together may cause a single
  // refresh.
  for (int i = 0; i < 1000; ++i) window.ShowPosition(static_cast<uint32_t>(i));
  EXPECT_EQ(counting->refreshes, 1);
  t->clock->Advance(100);
  window.ShowPosition(1000);
  // No time has passed since the position above brought the view up to date, so this wait adds no
  // refresh and the count stays at 2.
  window.Waiting();
  EXPECT_EQ(counting->refreshes, 2);
  t->clock->Advance(100);
  window.Waiting();  // a wait brings the view up to date too
  EXPECT_EQ(counting->refreshes, 3);
}

// The whole call: the window is there while the transfer runs, the screen is back afterwards.
TEST(ZmodemReceiveWindow, IsShownDuringTheTransferAndGoneAfterIt) {
  auto t = MakeTestDoor();
  auto display = std::make_unique<CountingDisplay>();
  CountingDisplay* counting = display.get();
  t->door.host.display = std::move(display);
  Screen& screen = *t->door.host.screen;
  screen.Write("the message editor's screen");
  const auto before = screen.Cells();
  const std::filesystem::path target = t->dir / "attach";
  std::filesystem::create_directory(target);
  // A complete one-file batch: the offer names 5 bytes, the data starts at 0, and the end of file
  // comes at 5, matching the length of "hello". The closing ZFIN and "OO" are scripted for later
  // times.
  t->line->Script(FileOffer(FileInformation("W.TXT", 5, 0)) + BinaryHeader(zm::kZdata, 0) + Subpacket("hello", 'k') +
                  BinaryHeader(zm::kZeof, 5));
  t->line->Script(HexHeader(zm::kZfin), 1000);
  t->line->Script("OO", 1050);

  EXPECT_TRUE(ZmodemReceive(t->door, target.string()));
  // Stops the test here if it fails, because front and back of an empty list are undefined. Two
  // refreshes are the least that can show the window both up and gone.
  ASSERT_GE(counting->titles.size(), 2u);
  EXPECT_EQ(counting->titles.front(), "BRAXO! Z-MODEM");
  EXPECT_NE(counting->titles.back(), "BRAXO! Z-MODEM");
  EXPECT_TRUE(screen.Cells() == before);
}

}  // namespace
}  // namespace veluna
