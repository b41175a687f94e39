// The layers of the caller's line over the in-process loopback: the UTF-8 layer, the telnet
// layer and the two stacked, in text and in binary mode.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/line.h"
#include "platform/line_stack.h"

namespace veluna {
namespace {

using namespace std::string_literals;

constexpr char kIac = '\xFF', kWill = '\xFB', kWont = '\xFC', kDo = '\xFD', kDont = '\xFE';
constexpr char kSb = '\xFA', kSe = '\xF0', kNop = '\xF1', kAyt = '\xF6';
constexpr char kBinary = 0, kEcho = 1, kSga = 3, kTerminalType = 24, kNaws = 31, kLinemode = 34;
const std::string kOffers = {kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kWill, kBinary, kIac, kDo, kBinary};

// A stack of layers over a loopback line whose caller bytes and captured output the test sees.
struct Stack {
  explicit Stack(bool telnet, bool utf8) {
    auto loopback = std::make_unique<LoopbackLine>(clock);
    bottom = loopback.get();
    top = std::move(loopback);
    if (telnet) top = MakeTelnetLayer(std::move(top));
    if (utf8) top = MakeUtf8Layer(std::move(top));
    top->Open();
    top->Flush();
    bottom->ClearSent();  // the telnet layer's offers
  }
  std::string SendAndTake(const std::string& bytes) {
    top->Send(bytes);
    top->Flush();
    std::string sent = bottom->Sent();
    bottom->ClearSent();
    return sent;
  }
  std::string ReadAll() {
    std::string got;
    uint8_t buffer[7];  // small, so a read ends inside what a layer holds
    for (size_t n; (n = top->ReceiveSome(buffer, sizeof buffer)) > 0;) got.append(reinterpret_cast<char*>(buffer), n);
    return got;
  }
  // The caller's bytes in two reads split at `at`: what arrives first, then the rest.
  std::string ReadSplit(const std::string& raw, size_t at) {
    uint64_t now = clock.MonotonicMs();
    bottom->Script(raw.substr(0, at), now);
    bottom->Script(raw.substr(at), now + 10);
    std::string got = ReadAll();
    clock.Advance(10);
    return got + ReadAll();
  }
  SimulatedClock clock;
  LoopbackLine* bottom = nullptr;
  std::unique_ptr<Line> top;
};

std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

std::string DoubledIac(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    if (c == kIac) out += kIac;
  }
  return out;
}

// Every byte of code page 437 goes out as its glyph, and the glyph typed back is the byte again;
// control codes (the terminal's commands) pass unchanged.
TEST(Utf8LayerTest, EveryCp437ByteGoesOutAsItsGlyphAndComesBack) {
  struct Anchor { uint8_t byte; const char* utf8; };
  const Anchor anchors[] = {{0xB3, "\u2502"}, {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xB0, "\u2591"},
                            {0x84, "\u00E4"}, {0xE1, "\u00DF"}, {0x9B, "\u00A2"}, {0xFB, "\u221A"},
                            {0xFF, "\u00A0"}, {0x7E, "~"},      {0x41, "A"}};
  Stack s(false, true);
  for (const Anchor& a : anchors) EXPECT_EQ(s.SendAndTake(std::string(1, static_cast<char>(a.byte))), a.utf8) << int(a.byte);
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string sent = s.SendAndTake(byte);
    if (b < 0x20 || b == 0x7F) {
      EXPECT_EQ(sent, byte) << b;
      continue;
    }
    EXPECT_GE(sent.size(), b < 0x80 ? 1u : 2u) << b;
    s.bottom->Script(sent, s.clock.MonotonicMs());
    EXPECT_EQ(s.ReadAll(), byte) << b;
  }
}

TEST(Utf8LayerTest, InputSplitAtEveryByte) {
  // One-, two-, three- and four-byte characters; the euro sign and the face have no CP437 byte.
  const std::string typed = "a\u00E4\u2554\u20AC\U0001F600z\u00C9";
  const std::string expected = "a\x84\xC9??z\x90";
  for (size_t at = 0; at <= typed.size(); ++at) {
    Stack s(false, true);
    EXPECT_EQ(s.ReadSplit(typed, at), expected) << "split at " << at;
  }
}

// The glyphs code page 437 shows for its control codes are printable characters on the caller's
// terminal: typed or pasted they come back as "?", never as the codes (an arrow would be an Esc
// that ends a field, a note an Enter).
TEST(Utf8LayerTest, ControlPicturesTypedComeBackAsQuestionMarks) {
  for (int b = 1; b < 0x80; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    Stack s(false, true);
    s.bottom->Script(Cp437GlyphsToUtf8(std::string(1, static_cast<char>(b))) + "x");
    EXPECT_EQ(s.ReadAll(), "?x") << "glyph of " << b;
  }
}

TEST(Utf8LayerTest, BrokenInputBecomesQuestionMarks) {
  struct Case { std::string typed, expected; };
  const Case cases[] = {
      {"\x80x", "?x"},             // a continuation byte on its own
      {"\xC3x", "?x"},             // a character broken off
      {"\xE2\x95x", "?x"},
      {"\xFF\xFEok", "??ok"},      // bytes UTF-8 never has
  };
  for (const Case& c : cases) {
    Stack s(false, true);
    s.bottom->Script(c.typed);
    EXPECT_EQ(s.ReadAll(), c.expected) << c.typed;
  }
}

// A UTF-8 terminal does not home the cursor on a clear screen, so the layer adds that; nothing
// else of the byte stream changes, however it is sent.
TEST(Utf8LayerTest, ClearScreenIsFollowedByHome) {
  struct Case { std::string sent, out; };
  const Case cases[] = {
      {"\x1b[2J", "\x1b[2J\x1b[H"},
      {"x\x1b[2Jy", "x\x1b[2J\x1b[Hy"},
      {"\x1b\x1b[2J", "\x1b\x1b[2J\x1b[H"},
      {"\x1b[2J\x1b[2J", "\x1b[2J\x1b[H\x1b[2J\x1b[H"},
      {"\x1b[1J", "\x1b[1J"},
      {"\x1b[2K", "\x1b[2K"},
      {"\x1b[22J", "\x1b[22J"},
      {"[2J", "[2J"},
  };
  for (const Case& c : cases) {
    Stack whole(false, true), bytewise(false, true);
    EXPECT_EQ(whole.SendAndTake(c.sent), c.out) << c.sent;
    std::string out;
    for (char ch : c.sent) out += bytewise.SendAndTake(std::string(1, ch));
    EXPECT_EQ(out, c.out) << c.sent;
  }
}

// A file transfer's data: all 256 byte values pass both ways unchanged, but for the telnet
// layer's doubled 0xFF; afterwards text is converted again.
TEST(LineStackTest, BinaryModePassesEveryByteBothWays) {
  struct Case { const char* name; bool telnet; bool utf8; };
  const Case cases[] = {{"utf8", false, true}, {"telnet", true, false}, {"telnet,utf8", true, true}};
  const std::string all = AllBytes();
  for (const Case& c : cases) {
    Stack s(c.telnet, c.utf8);
    s.top->SetBinary(true);
    EXPECT_TRUE(s.top->Binary());
    const std::string wire = c.telnet ? DoubledIac(all) : all;
    EXPECT_EQ(s.SendAndTake(all), wire) << c.name;
    s.bottom->Script(wire);
    EXPECT_EQ(s.ReadAll(), all) << c.name;
    s.top->SetBinary(false);
    EXPECT_EQ(s.SendAndTake("\xC9"), c.utf8 ? "\u2554" : "\xC9") << c.name;
  }
}

TEST(LineStackTest, NothingThereIsNotAZeroByte) {
  for (bool telnet : {false, true}) {
    for (bool utf8 : {false, true}) {
      Stack s(telnet, utf8);
      uint8_t byte = 0xAA;
      EXPECT_EQ(s.top->ReceiveSome(&byte, 1), 0u);
      EXPECT_FALSE(s.top->DataReady());
      s.bottom->Script(std::string(1, '\0'));
      ASSERT_EQ(s.top->ReceiveSome(&byte, 1), 1u) << telnet << utf8;
      EXPECT_EQ(byte, 0);
      EXPECT_EQ(s.top->ReceiveSome(&byte, 1), 0u);
    }
  }
}

// What a layer has made of the caller's input but the door has not read goes with the carrier.
TEST(LineStackTest, TheCarrierTakesWhatTheLayersHoldWithIt) {
  Stack s(true, true);
  s.bottom->Script("abc");
  ASSERT_TRUE(s.top->DataReady());
  EXPECT_EQ(s.top->Receive(), 'a');
  s.bottom->DropCarrierAt(s.clock.MonotonicMs());
  EXPECT_FALSE(s.top->Carrier());
  EXPECT_FALSE(s.top->DataReady());
}

TEST(TelnetLayerTest, OffersItsOptionsOnceTheCallerIsThere) {
  SimulatedClock clock;
  auto loopback = std::make_unique<LoopbackLine>(clock);
  LoopbackLine* bottom = loopback.get();
  bottom->AwaitCallerUntil(100, "here");
  auto line = MakeTelnetLayer(std::move(loopback));
  EXPECT_FALSE(line->Open());
  EXPECT_EQ(line->AwaitedAt(), "here");
  line->Flush();
  EXPECT_EQ(bottom->Sent(), "");
  clock.Advance(100);
  EXPECT_TRUE(line->Open());
  EXPECT_TRUE(line->Open());
  line->Flush();
  EXPECT_EQ(bottom->Sent(), kOffers);
}

// Requests are answered whenever they come, from what the door supports: terminal programs
// switch BINARY off and on again around their own transfers.
TEST(TelnetLayerTest, AnswersRequestsAtAnyTime) {
  struct Step { std::string request, answer; };
  const Step steps[] = {
      {{kIac, kDo, kEcho}, ""},  // the caller takes the offers
      {{kIac, kDo, kSga}, ""},
      {{kIac, kWill, kSga}, {kIac, kDo, kSga}},  // welcome both ways
      {{kIac, kDo, kBinary}, ""},
      {{kIac, kWill, kNaws}, {kIac, kDont, kNaws}},
      {{kIac, kDo, kTerminalType}, {kIac, kWont, kTerminalType}},
      {{kIac, kWill, kLinemode}, {kIac, kDont, kLinemode}},
      {{kIac, kWill, kEcho}, {kIac, kDont, kEcho}},
      {{kIac, kDont, kBinary}, {kIac, kWont, kBinary}},
      {{kIac, kDo, kBinary}, {kIac, kWill, kBinary}},
      {{kIac, kDo, kBinary}, ""},  // already on
  };
  Stack s(true, false);
  for (const Step& step : steps) {
    s.bottom->Script(step.request + "x", s.clock.MonotonicMs());
    EXPECT_EQ(s.ReadAll(), "x");
    s.top->Flush();
    EXPECT_EQ(s.bottom->Sent(), step.answer) << int(step.request[1]) << " " << int(step.request[2]);
    s.bottom->ClearSent();
  }
}

// Commands, sub-negotiations and requests anywhere in the caller's input, each split across two
// reads at every byte position: the door reads the caller's data and nothing else.
TEST(TelnetLayerTest, StripsCommandsHoweverTheReadsSplitThem) {
  const std::string raw = "ab"s + kIac + kNop + "c" + kIac + kSb + kNaws + '\0' + 'P' + '\0' + '\x19' + kIac + kSe +
                          "d" + kIac + kIac + "e\r" + '\0' + "f\r\ng" + kIac + kWill + kNaws + "h" + kIac + kDo +
                          kTerminalType + "i" + kIac + kAyt + "j" + kIac + kSb + kTerminalType + '\0' + "vt" +
                          kIac + kIac + kIac + kSe + "k";
  const std::string data = "abcd\xFF" "e\rf\rghijk";
  for (size_t at = 0; at <= raw.size(); ++at) {
    Stack s(true, false);
    EXPECT_EQ(s.ReadSplit(raw, at), data) << "split at " << at;
  }
  Stack bytewise(true, false);
  std::string got;
  for (char c : raw) {
    bytewise.bottom->Script(std::string(1, c), bytewise.clock.MonotonicMs());
    got += bytewise.ReadAll();
  }
  EXPECT_EQ(got, data);
}

// Enter comes as CR LF or CR NUL from a client in text mode and is the door's CR. In a transfer
// CR LF is the file's own; CR NUL still is a CR unless the caller sends binary.
TEST(TelnetLayerTest, EndsOfLineFromTheCaller) {
  struct Case { bool transfer, caller_binary; std::string raw, data; };
  const Case cases[] = {
      {false, false, "a\r\nb\r"s + '\0' + "c\rd", "a\rb\rc\rd"},
      {false, true, "a\r\nb\r"s + '\0' + "c", "a\rb\rc"},
      {true, false, "a\r\nb\r"s + '\0' + "c", "a\r\nb\rc"},
      {true, true, "a\r\nb\r"s + '\0' + "c", "a\r\nb\r"s + '\0' + "c"},
      {false, false, "\r\r\n", "\r\r"},
  };
  for (const Case& c : cases) {
    Stack s(true, false);
    if (c.caller_binary) s.bottom->Script(std::string{kIac, kWill, kBinary});
    s.top->SetBinary(c.transfer);
    s.bottom->Script(c.raw);
    EXPECT_EQ(s.ReadAll(), c.data) << c.transfer << c.caller_binary;
  }
}

// Whether the caller sends every byte as data follows its answers about binary, and reaches the
// top of the stack, where a file transfer asks.
TEST(TelnetLayerTest, TellsWhetherTheCallerSendsBinary) {
  Stack s(true, true);
  EXPECT_FALSE(s.top->CallerSendsBinary());
  const std::pair<char, bool> answers[] = {{kWill, true}, {kWont, false}, {kWill, true}};
  for (auto [answer, sends] : answers) {
    s.bottom->Script(std::string{kIac, answer, kBinary});
    s.ReadAll();
    EXPECT_EQ(s.top->CallerSendsBinary(), sends) << int(answer);
  }
}

TEST(TelnetLayerTest, FfIsDoubledOutAndUndoubledIn) {
  Stack s(true, false);
  EXPECT_EQ(s.SendAndTake("a\xFF" "b"), "a\xFF\xFF" "b");
  s.bottom->Script("\xFF\xFFz");
  EXPECT_EQ(s.ReadAll(), "\xFFz");
}

// The factory stacks telnet below UTF-8 whatever order the setting names them in: the offers go
// out as telnet commands, the text as UTF-8.
TEST(LineStackTest, MakeLineStacksTelnetBelowUtf8) {
  for (const char* options : {",telnet,utf8", ",utf8,telnet"}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::string error;
    auto line = MakeLine("fd:" + std::to_string(fds[0]) + options, error);
    ASSERT_TRUE(line && line->Open()) << error;
    line->Send("\xB3\x1b[2J");
    line->Flush();
    char buffer[64];
    ssize_t n = read(fds[1], buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), kOffers + "\u2502\x1b[2J\x1b[H") << options;
    line.reset();
    close(fds[0]);
    close(fds[1]);
  }
}

// Without the UTF-8 layer a clear screen goes out as the BBS's terminals take it.
TEST(LineStackTest, ClearScreenUnchangedWithoutUtf8) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  std::string error;
  auto line = MakeLine("fd:" + std::to_string(fds[0]), error);
  ASSERT_TRUE(line && line->Open()) << error;
  line->Send("\x1b[2J\xC9");
  line->Flush();
  char buffer[64];
  ssize_t n = read(fds[1], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), "\x1b[2J\xC9");
  line.reset();
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace veluna
