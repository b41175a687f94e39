#pragma once
// A rig door as the console finds it once the door has started: a remote ANSI caller with name and
// handle, status colours, the status area enabled on page 1. Helpers type local keys and read
// screen rows back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "console/key_readers.h"
#include "console/status_area.h"
#include "rig/test_door.h"

namespace veluna {

constexpr uint8_t kNormal = 0x1F;     // white on blue
constexpr uint8_t kHighlight = 0x4E;  // yellow on red

inline std::string DirOf(const std::filesystem::path& dir) { return dir.string() + "/"; }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void SetUpConsoleSession(TestDoor& t) {
  DoorSession& s = t.door.session;
  s.system_dir = DirOf(t.system_dir);
  s.text_dir = DirOf(t.system_dir);
  s.message_base_dir = DirOf(t.system_dir);
  s.semaphore_dir = DirOf(t.system_dir);
  s.program_dir = DirOf(t.program_dir);
  s.node = 1;
  s.connect_speed = 38400;
  s.remote = true;
  s.ansi = true;
  s.screen_rows = 24;
  s.minutes_left = 60;
  // The time keeping has just run: no minutes are owed.
  const LocalTime now = t.door.host.clock->Now();
  s.last_time_check_minute = static_cast<uint16_t>(now.hour * 60 + now.minute);
  s.user.SetName("Mira Holloway");
  s.user.SetHandle("Wren");
  s.user.SetCity("Harrowby");
  s.user.SetSecurity(20);
  s.user.SetScreenLength(24);
  s.user.SetAttribute(0x08);  // ANSI
  s.config.SetStatusNormalForeground(kNormal & 15);
  s.config.SetStatusNormalBackground(kNormal >> 4);
  s.config.SetStatusHighlightForeground(kHighlight & 15);
  s.config.SetStatusHighlightBackground(kHighlight >> 4);
  for (int day = 0; day < 7; ++day) {
    s.config.SetPageStart(day, "00:00");
    s.config.SetPageEnd(day, "23:59");
  }
  s.exit_info.SetStatusPage(1);
  t.door.host.line->Open();
}

inline std::unique_ptr<TestDoor> MakeConsoleDoor(TestDoorOptions options = {}) {
  auto t = MakeTestDoor(options);
  SetUpConsoleSession(*t);
  EnableStatusArea(t->door);
  return t;
}

// Text of a screen row: the given texts at their columns, spaces elsewhere.
inline std::string RowOf(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : parts) row.replace(column - 1, text.size(), text);
  return row.substr(0, 80);
}

inline std::string RowText(TestDoor& t, int row) { return t.door.host.screen->RowText(row); }
inline uint8_t AttrAt(TestDoor& t, int row, int column) { return t.door.host.screen->At(row, column).attr; }

// Queues local keys, then reads with GetKey until every one of them has been taken.
inline void PressKeys(TestDoor& t, std::initializer_list<uint16_t> keys) {
  for (uint16_t k : keys) t.keys->Push(k);
  KeyEvent event;
  while (t.keys->Pending() > 0) GetKey(t.door, event);
}

inline void TypeLocal(TestDoor& t, const char* text) { t.keys->PushText(text); }

}  // namespace veluna
