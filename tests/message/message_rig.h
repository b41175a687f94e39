#pragma once
// The message tests' rig: a test door on the sample BBS (a Hudson area and a JAM area), and one
// message written through a MessageBase the way the door writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "message/hudson_reader.h"
#include "message/jam_reader.h"
#include "message/message_base.h"
#include "rig/test_door.h"

namespace veluna {

namespace fs = std::filesystem;

constexpr const char* kProgramId = "BrAxO!VELUNA v1.0";
// The sample BBS's first two addresses.
constexpr NetAddress kMainAddress = {2, 2440, 17, 0};
constexpr NetAddress kAkaAddress = {1, 154, 220, 3};

inline std::string Slurp(const fs::path& path) { return hudson_reader::Slurp(path); }

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void AppendFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

inline fs::path WithExt(const fs::path& base, const char* ext) { return fs::path(base).concat(ext); }

struct BaseRig {
  std::unique_ptr<TestDoor> t = MakeSampleTestDoor();
  Door& d = t->door;
  fs::path hudson_dir = t->sample->msgbase_dir;
  fs::path jam_base = t->sample->jam_base;

  // The path a Hudson base is given: the board as three digits, then the directory.
  std::string HudsonPath(int board) const {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", board);
    return digits + hudson_dir.string() + "/";
  }
  // The local screen's text, row by row.
  std::string ScreenText() const {
    std::string text;
    const Screen& s = *t->door.host.screen;
    for (int row = 1; row <= s.Rows(); ++row) {
      for (int col = 1; col <= Screen::kColumns; ++col) text += static_cast<char>(s.At(row, col).ch);
      text += '\n';
    }
    return text;
  }
};

struct Letter {
  std::string from = "Ilse Marwick";
  std::string to = "Rowan Ashgrove";
  std::string subject = "Tide tables";
  std::vector<std::string> lines = {"The chart for March is missing.", "Could you look?"};
  bool is_private = true;
};

// NewMessage, the header fields, the lines, Save; then Unlock. Gives Save's result.
inline uint16_t WriteLetter(Door& d, MessageBase& base, const Letter& letter = {}) {
  base.NewMessage(d);
  base.SetFrom(letter.from);
  base.SetTo(letter.to);
  base.SetLocal(true);
  base.SetPrivate(letter.is_private);
  base.SetSubject(letter.subject);
  for (const std::string& line : letter.lines) AddLine(base, line);
  uint16_t result = base.Save(d);
  base.Unlock(d);
  return result;
}

// The body as the base holds it: lines ended by CR.
inline std::string Body(const Letter& letter) {
  std::string body;
  for (const std::string& line : letter.lines) body += line + "\r";
  return body;
}

}  // namespace veluna
