#pragma once
// A rig door set up as the paging door finds its session after start-up: paths, a CONFIG.RA image
// with page hours all day, a remote caller with name and handle, the line open, logs enabled.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rig/test_door.h"

namespace veluna {

inline void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string DirText(const std::filesystem::path& dir) { return dir.string() + "/"; }

// Speaker changes as (clock ms, frequency; 0 = off).
using SpeakerLog = std::vector<std::pair<uint64_t, unsigned>>;

inline SpeakerLog SpeakerEvents(const TestDoor& t) {
  SpeakerLog events;
  for (const auto& e : t.speaker->Events()) events.emplace_back(e.at_ms, e.frequency_hz);
  return events;
}

inline std::string SystemLogText(const TestDoor& t) { return ReadTextFile(t.system_dir / "RA.LOG"); }

// From now on the clock's idle turns end early while a key or a caller's byte is waiting, as the
// real clock's do; timed pauses still last their whole length.
inline void EndIdleOnInput(TestDoor& t) {
  t.clock->SetInputWaiting([&t] { return t.keys->KeyPressed() || t.line->DataReady(); });
}

constexpr const char* kTestCaller = "Mira Holloway";
constexpr const char* kTestHandle = "Wren";

inline std::unique_ptr<TestDoor> MakePagingDoor(const TestDoorOptions& options = {}) {
  auto t = MakeTestDoor(options);
  DoorSession& s = t->door.session;
  s.system_dir = DirText(t->system_dir);
  s.program_dir = DirText(t->program_dir);
  s.text_dir = DirText(t->system_dir);
  s.semaphore_dir = DirText(t->system_dir);
  s.node = 1;
  s.connect_speed = 38400;
  s.remote = true;
  s.ansi = true;
  s.screen_rows = 24;
  s.minutes_left = 60;
  s.time_counting = false;  // the paging door gives its time back
  s.last_time_check_minute = static_cast<uint16_t>(options.start.hour * 60 + options.start.minute);
  s.last_periodic_check = options.start.minute * 6000 + options.start.second * 100;
  s.log_enabled = true;
  for (int day = 0; day < 7; ++day) {
    s.config.SetPageStart(day, "00:00");
    s.config.SetPageEnd(day, "23:59");
  }
  s.config.SetMaxPages(3);
  s.config.SetPageLength(5);
  s.config.SetAskPageReason(true);
  s.config.SetLogFileName((t->system_dir / "RA.LOG").string());
  s.user.SetName(kTestCaller);
  s.user.SetHandle(kTestHandle);
  s.user.SetScreenLength(24);
  s.user.SetAttribute(0x08);  // ANSI
  t->door.host.line->Open();
  return t;
}

}  // namespace veluna
