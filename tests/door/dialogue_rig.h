#pragma once
// The door's whole dialogue on the rig: the main line as the program runs it, and the steps of a
// patient caller through the sample BBS's screens to a letter to the sysop.
#include <algorithm>
#include <string>

#include "door/door_fixture.h"
#include "door/program_flow.h"
#include "e2e/sample_dialogue.h"
#include "mkbbs/sample_bbs.h"
#include "session/exit.h"
#include "rig/patient_caller.h"
#include "session/records.h"
#include "session/start_up.h"
#include "term/output.h"

namespace veluna {

// The door's main line as the program runs it, without the process's signal handlers.
inline void DoorMainLine(Door& d) {
  ResetOutputChannel(d);
  d.console.status_area_enabled = false;
  InitDoorEnvironment(d);
  StartPagingDoor(d);
  RunPageDialogue(d);
  FinishDoor(d);
}

// Runs the main line to the door's end: its exit code, the line flushed as the program's end
// flushes it.
inline int RunTheDoor(TestDoor& t) {
  const int code = RunDoorMain(t.door, DoorMainLine);
  if (t.door.host.line) t.door.host.line->Flush();
  return code;
}

// The BBS's system log of node 1.
inline std::string SystemLogOf(const SampleBbsLayout& l) { return ReadTextFile(l.system_dir / "RA1.LOG"); }

inline std::string ErrorLines(const TestDoor& t) {
  std::string all;
  for (const std::string& line : t.error_lines) all += line + "\n";
  return all;
}

inline const CallerStep kReason = {"A letter\r", "", nullptr};
inline const CallerStep kMessageEntry = {"2\r", "", nullptr};  // 2 is Down in the menu
inline const CallerStep kQuitFromEntryTwo = {"2\r", "", nullptr};
inline const CallerStep kSubject = {"Tide tables\r", "", nullptr};
inline const CallerStep kText = {"The chart for March is missing.\r/s\r", "01: ", nullptr};
inline const CallerStep kNoAttach = {"n", "[y/N]", nullptr};
inline const CallerStep kEnter = {"\r", "", nullptr};

// The caller has paged as often as a call allows: the door shows the over-try screen and a prompt.
inline void TooManyPages(const SampleBbsLayout& l) {
  const std::filesystem::path file = l.node_dir / "EXITINFO.BBS";
  std::string bytes = ReadTextFile(file);
  ExitInfoRecord e;
  std::copy_n(bytes.begin(), e.kSize, e.bytes.begin());
  e.SetPagesMade(4);
  std::copy(e.bytes.begin(), e.bytes.end(), bytes.begin());
  WriteTextFile(file, bytes);
}
// Page hours on weekday evenings only: the rig's Tuesday afternoon is outside them.
inline void HoursClosed(SampleBbsOptions& o) { o.page_hours_all_day = false; }

}  // namespace veluna
