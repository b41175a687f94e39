#pragma once
// The few BBS files a session test needs, written with the record setters into the rig's
// system and node directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rig/test_door.h"
#include "session/records.h"
#include "session/start_up.h"
#include "support/helpers.h"

namespace veluna {

// A rig door whose line can (remote) or cannot be opened, its clock starting at `start`.
inline std::unique_ptr<TestDoor> MakeDoor(bool remote = true, LocalTime start = TestDoorOptions{}.start) {
  TestDoorOptions options;
  options.remote = remote;
  options.start = start;
  return MakeTestDoor(options);
}

inline void WriteBytes(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteBytes(path, text.data(), text.size());
}

template <typename R>
void WriteRecord(const std::filesystem::path& path, const R& record) {
  WriteBytes(path, record.Data(), R::kSize);
}

template <typename R>
void WriteRecords(const std::filesystem::path& path, const std::vector<R>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const R& r : records) out.write(reinterpret_cast<const char*>(r.Data()), R::kSize);
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename R>
R ReadRecordAt(const std::filesystem::path& path, size_t index = 0) {
  R r;
  std::string all = ReadAll(path);
  EXPECT_GE(all.size(), (index + 1) * R::kSize) << path;
  if (all.size() >= (index + 1) * R::kSize) {
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(index * R::kSize), R::kSize, r.bytes.begin());
  }
  return r;
}

// A caller as the BBS hands one to the door.
struct SampleCaller {
  std::string name = "Tamsin Oakridge";
  std::string handle = "Wren";
  std::string city = "Harrowby";
  uint16_t security = 20;
  uint16_t speed = 9600;
  uint16_t time_limit = 30;
  int16_t minutes_used = 15;
  uint32_t calls = 70000;  // more than 16 bits
  uint8_t attribute = 0x08;  // ANSI
  uint8_t attribute2 = 0;
};

inline ExitInfoRecord MakeExitInfo(const SampleCaller& c) {
  ExitInfoRecord e;
  // Bytes the door never names: they must come back as they were.
  for (size_t i = 0; i < ExitInfoRecord::kSize; ++i) e.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  UserRecord u = e.User();
  u.SetName(c.name);
  u.SetHandle(c.handle);
  u.SetCity(c.city);
  u.SetSecurity(c.security);
  u.SetCalls(c.calls);
  u.SetAttribute(c.attribute);
  u.SetAttribute2(c.attribute2);
  u.SetMinutesUsedToday(c.minutes_used);
  u.SetScreenLength(24);
  u.SetLanguage(1);
  e.SetUser(u);
  e.SetSpeed(c.speed);
  e.SetTimeLimit(c.time_limit);
  e.SetEmsi(false);
  e.SetErrorFree(true);
  e.SetRip(false);
  e.SetWantsChat(false);
  e.SetStatusPage(1);
  return e;
}

// CONFIG.RA and SYSINFO.BBS (the two files the door cannot start without), LIMITS.RA and
// LANGUAGE.RA in the rig's system directory.
inline ConfigRecord WriteSystemFiles(TestDoor& t, ConfigRecord config = {}) {
  if (config.LogFileName().empty()) config.SetLogFileName((t.system_dir / "RA*N.LOG").string());
  if (config.Version() == 0) config.SetVersion(0x0203);
  WriteRecord(t.system_dir / "CONFIG.RA", config);
  SysInfoRecord info;
  info.SetTotalCalls(1234);
  info.SetLastCaller("Odo Brightwater");
  WriteRecord(t.system_dir / "SYSINFO.BBS", info);
  std::vector<LimitsRecord> limits(2);
  limits[0].SetSecurity(10);
  limits[0].SetDailyTime(20);
  limits[1].SetSecurity(20);
  limits[1].SetDailyTime(40);
  for (uint32_t speed : LimitsRecord::kSpeeds) {
    limits[1].SetDownloadLimit(speed, static_cast<uint16_t>(speed / 100 + 1));
  }
  WriteRecords(t.system_dir / "LIMITS.RA", limits);
  LanguageRecord language;
  language.SetName("English");
  language.SetTextFile("ENGLISH.TXT");
  WriteRecord(t.system_dir / "LANGUAGE.RA", language);
  return config;
}

// A door started on a BBS with the system files and, unless told otherwise, the caller's
// EXITINFO.BBS: InitDoorEnvironment and StartSession have run (or ended the door with code).
struct Started {
  std::unique_ptr<TestDoor> t;
  std::optional<int> code;
  Door& d() { return t->door; }
};

// A BBS with system files and, unless told otherwise, the caller's EXITINFO.BBS.
inline Started Start(std::vector<std::string> args = {}, bool with_exit_info = true,
              const SampleCaller& caller = {}, std::function<void(TestDoor&)> prepare = {}) {
  Started s{MakeDoor(), {}};
  WriteSystemFiles(*s.t);
  if (with_exit_info) WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo(caller));
  s.t->door.host.args = std::move(args);
  if (prepare) prepare(*s.t);
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  return s;
}

// A started remote caller, the periodic checks just done.
inline Started Caller(LocalTime start = {2026, 12, 22, 14, 30, 0, 0, 2}) {
  Started s{MakeDoor(true, start), {}};
  WriteSystemFiles(*s.t);
  WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  s.d().session.last_periodic_check = HourCentiseconds(s.d());
  return s;
}

}  // namespace veluna
