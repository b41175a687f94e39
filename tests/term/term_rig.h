#pragma once
// A test door set up for the terminal tests: emulation, a remote caller, time keeping quiet.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door_context.h"
#include "rig/test_door.h"
#include "support/byte_image.h"

namespace veluna::term_test {

enum class Emulation { kPlain, kAnsi, kAvatar, kAnsiAvatar };

inline const char* EmulationName(Emulation e) {
  switch (e) {
    case Emulation::kPlain: return "plain";
    case Emulation::kAnsi: return "ansi";
    case Emulation::kAvatar: return "avatar";
    default: return "ansi_avatar";
  }
}

inline void SetEmulation(Door& d, Emulation e) {
  d.session.ansi = e == Emulation::kAnsi || e == Emulation::kAnsiAvatar;
  d.session.avatar = e == Emulation::kAvatar || e == Emulation::kAnsiAvatar;
}

inline std::string Esc(std::string_view rest) { return "\x1b" + std::string(rest); }

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A language file of prompts 1..N, each a colour byte and its text, with the index entries the
// BBS writes (an entry minus its own high byte is the record's position).
inline std::string LanguageFile(const std::vector<std::pair<uint8_t, std::string>>& prompts) {
  std::vector<uint8_t> header(1330, 0);
  std::string body;
  SetU16(header, 0, static_cast<uint16_t>(prompts.size()));
  for (size_t i = 0; i < prompts.size(); ++i) {
    uint32_t position = static_cast<uint32_t>(header.size() + body.size());
    uint32_t entry = position;
    while (entry - (entry >> 8) != position) ++entry;
    SetU16(header, 2 * (i + 1), static_cast<uint16_t>(entry));
    body += static_cast<char>(prompts[i].first);
    body += prompts[i].second;
  }
  return std::string(header.begin(), header.end()) + body;
}

struct TermRig {
  std::unique_ptr<TestDoor> t;
  Door& d;

  explicit TermRig(Emulation e = Emulation::kAnsi, bool remote = true, TestDoorOptions options = {})
      : t(MakeTestDoor(options)), d(t->door) {
    d.session.remote = remote;
    d.session.connect_speed = remote ? 9600 : 0;
    d.session.node = 1;
    d.session.screen_rows = 24;
    d.session.system_dir = t->system_dir.string() + "/";
    // Time keeping runs in every key read; with time counting off it never ends the door.
    d.session.time_counting = false;
    d.session.minutes_left = 1000;
    SetEmulation(d, e);
  }

  std::string Sent() {
    t->line->Flush();
    return t->line->Sent();
  }
  void ClearSent() {
    t->line->Flush();
    t->line->ClearSent();
  }
  Screen& screen() { return *d.host.screen; }
  Cell At(int row, int column) { return d.host.screen->At(row, column); }
  std::string RowText(int row, int columns = 80) { return d.host.screen->RowText(row).substr(0, columns); }
  std::string Trimmed(int row) {
    std::string text = d.host.screen->RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Every row of the screen, one after the other (a text that wraps is found whole).
  bool ScreenHas(std::string_view text) {
    std::string all;
    for (int row = 1; row <= d.host.screen->Rows(); ++row) all += d.host.screen->RowText(row);
    return all.find(text) != std::string::npos;
  }
  // Installs a language file and points the session's language record at it.
  void Language(const std::vector<std::pair<uint8_t, std::string>>& prompts) {
    auto path = t->system_dir / "ENGLISH.LNG";
    WriteFile(path, LanguageFile(prompts));
    d.session.language.SetTextFile(path.string());
  }
};

}  // namespace veluna::term_test
