/*
 * Checks how the door gets from its environment and the BBS's files to a caller's session, and how
 * a node then enters itself in USERON.BBS. InitDoorEnvironment runs first and takes the
 * directories and configuration; StartSession follows and works from the drop files and options.
 * Tests run them inside RunUntilHalt, whose result is empty when the door goes on and the exit
 * code when it ends. Files, variables and arguments are therefore put in place first, and the
 * session, the line, the error lines and the screen are read afterwards. RegisterOnline builds its
 * record from the node, user and speed in the session.
 */
#include "session/start_up.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>

#include "bbs_files.h"
#include "session/exit.h"
#include "session/time_limits.h"

namespace veluna {
namespace {

// A missing EXITINFO.BBS is no error: the door makes up a caller named Sysop with security 100.
// The 60 minutes do not run down, because time_counting is off.
TEST(StartUpTest, WithoutExitInfoRunsTheLocalTestSession) {
  Started s = Start({}, false);
  ASSERT_FALSE(s.code.has_value());
  const DoorSession& ses = s.d().session;
  EXPECT_TRUE(ses.local_mode);
  EXPECT_EQ(ses.user.Name(), "Sysop");
  EXPECT_EQ(ses.user.Handle(), "Sysop");
  EXPECT_EQ(ses.user.City(), "This BBS");
  EXPECT_EQ(ses.user.BirthDate(), "01.01.80");
  EXPECT_EQ(ses.user.Security(), 100);
  EXPECT_EQ(ses.minutes_left, 60);
  EXPECT_FALSE(ses.time_counting);
  EXPECT_TRUE(ses.ansi);
  EXPECT_FALSE(ses.PlainText());
  EXPECT_EQ(ses.connect_speed, 0);
  EXPECT_FALSE(ses.remote);
  EXPECT_EQ(ses.screen_rows, 24);  // the screen's rows minus one
  EXPECT_EQ(ses.exit_info.StatusPage(), 1);
  EXPECT_EQ(s.t->line->SetLineCalls(), 0);
  EXPECT_FALSE(s.t->line->IsOpen());  // a local session never touches the line
  EXPECT_TRUE(s.t->error_lines.empty());
}

// A short EXITINFO.BBS is no exit information at all: nothing of what it held (here the pages
// already made and a page reason) reaches the local test session.
TEST(StartUpTest, ShortExitInfoLeavesTheImageZeroed) {
  struct Case { const char* what; size_t bytes; };
  const Case cases[] = {{"missing", 0}, {"short by one byte", ExitInfoRecord::kSize - 1},
                        {"only the first half", ExitInfoRecord::kSize / 2}};
  for (const Case& c : cases) {
    Started s = Start({}, false, {}, [&c](TestDoor& t) {
      if (c.bytes == 0) return;
      ExitInfoRecord e = MakeExitInfo({});
      e.SetPagesMade(3);
      e.SetPageReason("left over");
      WriteBytes(t.node_dir / "EXITINFO.BBS", e.Data(), c.bytes);
    });
    ASSERT_FALSE(s.code.has_value()) << c.what;
    const DoorSession& ses = s.d().session;
    EXPECT_TRUE(ses.local_mode) << c.what;
    // The whole record is compared, so a stray byte in any field fails the test, not just the two
    // fields set above. Status page 1 is the one value start-up itself puts into the zeroed image.
    ExitInfoRecord expected;
    expected.SetStatusPage(1);
    EXPECT_EQ(ses.exit_info, expected) << c.what;
  }
}

TEST(StartUpTest, ExitInfoFillsTheSession) {
  SampleCaller caller;
  caller.attribute2 = 0x02;  // AVATAR as well
  Started s = Start({}, true, caller);
  ASSERT_FALSE(s.code.has_value());
  const DoorSession& ses = s.d().session;
  EXPECT_FALSE(ses.local_mode);
  EXPECT_TRUE(ses.files_loaded);
  EXPECT_EQ(ses.user.Name(), caller.name);
  EXPECT_EQ(ses.minutes_left, caller.time_limit);
  EXPECT_EQ(ses.connect_speed, 9600);
  EXPECT_TRUE(ses.remote);
  EXPECT_TRUE(ses.error_free);
  EXPECT_TRUE(ses.ansi);
  EXPECT_TRUE(ses.avatar);
  EXPECT_FALSE(ses.PlainText());
  EXPECT_EQ(ses.limits.DailyTime(), 40);        // the record of security 20
  // The limits column for 9600 holds 9600 / 100 + 1 = 97, so the number shows which column was
  // read. With neither DOOR.SYS nor MODEM.RA to go by, the node is 1 and the port is COM1, stored
  // as com_port 0.
  EXPECT_EQ(ses.download_limit, 9600 / 100 + 1);
  EXPECT_EQ(ses.node, 1);
  EXPECT_EQ(ses.com_port, 0);
  EXPECT_EQ(ses.language.Name(), "English");
  EXPECT_EQ(s.t->line->SetLineCalls(), 0);  // no locked speed known: no line setting
  EXPECT_TRUE(s.t->line->IsOpen());
}

TEST(StartUpTest, DoorSysGivesPortNodeSpeedAndFlags) {
  // The first line gives the port, the fourth the node, the fifth the locked speed and the last
  // two the screen and printer flags. com_port counts from 0 and modem.Port() from 1, so COM2 is 1
  // in one and 2 in the other.
  Started s = Start({}, true, {}, [](TestDoor& t) {
    WriteText(t.node_dir / "DOOR.SYS", "COM2:\r\n9600\r\n8\r\n3\r\n19200\r\nY\r\nN\r\n");
    ModemRecord m;  // must not be read while DOOR.SYS is there
    m.SetPort(4);
    m.SetMaxSpeed(2400);
    WriteRecord(t.node_dir / "MODEM.RA", m);
  });
  ASSERT_FALSE(s.code.has_value());
  const DoorSession& ses = s.d().session;
  EXPECT_EQ(ses.com_port, 1);
  EXPECT_EQ(ses.modem.Port(), 2);
  EXPECT_EQ(ses.node, 3);
  EXPECT_EQ(ses.locked_speed, 19200u);
  EXPECT_TRUE(ses.screen_display);
  EXPECT_FALSE(ses.printer);
  EXPECT_EQ(s.t->line->Speed(), 19200u);
  EXPECT_EQ(s.t->line->Params(), 0x03);  // 19200 code 000, 8N1
}

// COM0: gives com_port 0, the same as COM1:. Port 4 taken from MODEM.RA would show as 3, so
// DOOR.SYS shuts that file out even when it names no real port.
TEST(StartUpTest, DoorSysOnPortZeroKeepsComOneAndSkipsModemRa) {
  Started s = Start({}, true, {}, [](TestDoor& t) {
    WriteText(t.node_dir / "DOOR.SYS", "COM0:\r\n0\r\n8\r\n0\r\n38400\r\nN\r\nY\r\n");
    ModemRecord m;
    m.SetPort(4);
    WriteRecord(t.node_dir / "MODEM.RA", m);
  });
  ASSERT_FALSE(s.code.has_value());
  EXPECT_EQ(s.d().session.com_port, 0);
  EXPECT_EQ(s.d().session.node, 1);  // node 0 becomes 1
  EXPECT_TRUE(s.d().session.printer);
  EXPECT_EQ(s.t->line->Params(), (1 << 5) | 0x03);  // 38400
}

// Six-digit locked speeds do not fit 16 bits; above 38400 the line keeps its own setting.
TEST(StartUpTest, DoorSysLockedSpeedAbove65535) {
  Started s = Start({}, true, {}, [](TestDoor& t) {
    WriteText(t.node_dir / "DOOR.SYS", "COM1:\r\n9600\r\n8\r\n2\r\n115200\r\nN\r\nN\r\n");
  });
  ASSERT_FALSE(s.code.has_value());
  // Cut to 16 bits, the speed would read 115200 - 65536 = 49664.
  EXPECT_EQ(s.d().session.locked_speed, 115200u);
  EXPECT_TRUE(s.d().session.remote);
  EXPECT_EQ(s.t->line->SetLineCalls(), 0);
}

// A node number the BBS's byte-sized node fields cannot hold would make the door another node,
// whose USERON.BBS record, semaphores and log it would then touch: the door ends at its start.
TEST(StartUpTest, DoorSysNodeAboveTheHighestEndsWithCodeOne) {
  // The highest node a byte can hold is 255; 256 would wrap to 0 and 300 to 44. An empty code
  // means the door goes on, and taken is compared in that case alone.
  struct Case { const char* node; std::optional<int> code; uint8_t taken; };
  const Case cases[] = {{"255", std::nullopt, 255}, {"256", 1, 0}, {"300", 1, 0}};
  for (const Case& c : cases) {
    Started s = Start({}, true, {}, [&c](TestDoor& t) {
      WriteText(t.node_dir / "DOOR.SYS", "COM1:\r\n9600\r\n8\r\n" + std::string(c.node) + "\r\n19200\r\nN\r\nN\r\n");
    });
    EXPECT_EQ(s.code, c.code) << c.node;
    if (c.code) {
      ASSERT_EQ(s.t->error_lines.size(), 1u) << c.node;
      EXPECT_EQ(s.t->error_lines[0], "! ERROR 106 : DOOR.SYS NAMES NODE " + std::string(c.node) + ", ABOVE 255");
      EXPECT_FALSE(s.t->line->IsOpen()) << c.node;
    } else {
      EXPECT_EQ(s.d().session.node, c.taken) << c.node;
    }
  }
}

// A DOOR.SYS that is there but cannot be read ends the door before the line is touched.
TEST(StartUpTest, DoorSysThatCannotBeOpenedEndsWithCodeOne) {
  Started s = Start({}, true, {}, [](TestDoor& t) {
    // A directory of that name exists but cannot be read as a file. It fails for root as well,
    // which a file without read permission would not.
    std::filesystem::create_directory(t.node_dir / "DOOR.SYS");
  });
  EXPECT_EQ(s.code, 1);
  ASSERT_EQ(s.t->error_lines.size(), 1u);
  EXPECT_EQ(s.t->error_lines[0], "! ERROR 005 : ACCESS TO DOOR.SYS DENIED");
  EXPECT_FALSE(s.t->line->IsOpen());
  EXPECT_FALSE(s.d().session.files_loaded);
}

// Port 3 becomes com_port 2, and the maximum speed of 2400 serves as the locked speed. On the line
// that is code 5 in the top three bits over 8N1: 5 * 32 + 3 = 163.
TEST(StartUpTest, ModemRaGivesPortAndLockedSpeed) {
  Started s = Start({}, true, {}, [](TestDoor& t) {
    ModemRecord m;
    m.SetPort(3);
    m.SetMaxSpeed(2400);
    WriteRecord(t.node_dir / "MODEM.RA", m);
  });
  ASSERT_FALSE(s.code.has_value());
  EXPECT_EQ(s.d().session.com_port, 2);
  EXPECT_EQ(s.d().session.locked_speed, 2400u);
  EXPECT_EQ(s.t->line->Params(), (5 << 5) | 0x03);
}

TEST(StartUpTest, LocalOptionIgnoresTheRemoteCaller) {
  // The line cannot be opened: with -L it is never asked for.
  Started s{MakeDoor(false), {}};
  WriteSystemFiles(*s.t);
  WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  // The slash and the small letter count the same as -L. The caller's speed is replaced by 0, and
  // the limits column for 0 holds 0 / 100 + 1 = 1.
  s.t->door.host.args = {"/l"};
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  ASSERT_FALSE(s.code.has_value());
  EXPECT_EQ(s.d().session.connect_speed, 0);
  EXPECT_FALSE(s.d().session.remote);
  EXPECT_FALSE(s.d().session.local_mode);  // still the BBS's caller
  EXPECT_EQ(s.d().session.download_limit, 1);  // the local column
}

// DOOR32.SYS of comm type 0 names a caller at the BBS itself: the door opens no line (the
// machine's serial port is never touched), as with -L. A line the sysop set still counts.
TEST(StartUpTest, Door32SysCommTypeZeroIsALocalCaller) {
  // An empty veluna_line leaves the variable alone. The flag remote is the expected value of three
  // things that must agree: session.remote, a connect speed other than 0 and an open line.
  struct Case { const char* door32_sys; const char* veluna_line; bool remote; };
  // Blanks round the 0 and a missing speed line make no difference to type 0. With VELUNA_LINE set
  // to stdio the same file gives a remote caller, so the variable outranks the type; type 1 is
  // remote without it.
  const Case cases[] = {
      {"0\r\n0\r\n38400\r\n", "", false},
      {" 0 \r\n0\r\n", "", false},
      {"0\r\n0\r\n", "stdio", true},
      {"1\r\n5\r\n", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door32_sys);
    Started s{MakeDoor(), {}};
    WriteSystemFiles(*s.t);
    WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
    WriteText(s.t->node_dir / "DOOR32.SYS", c.door32_sys);
    if (*c.veluna_line) s.t->env->Set("VELUNA_LINE", c.veluna_line);
    s.code = RunUntilHalt(*s.t, [](Door& d) {
      InitDoorEnvironment(d);
      StartSession(d, true);
    });
    ASSERT_FALSE(s.code.has_value());
    EXPECT_EQ(s.d().session.remote, c.remote);
    EXPECT_EQ(s.d().session.connect_speed != 0, c.remote);
    EXPECT_EQ(s.t->line->IsOpen(), c.remote);
    EXPECT_FALSE(s.d().session.local_mode);  // still the BBS's caller
  }
}

TEST(StartUpTest, StatusOffOptionSetsPageTen) {
  Started s = Start({"-D"});
  ASSERT_FALSE(s.code.has_value());
  EXPECT_EQ(s.d().session.exit_info.StatusPage(), 10);
  Started with_value = Start({"-D5"});  // a value is not the option given alone
  EXPECT_EQ(with_value.d().session.exit_info.StatusPage(), 1);
}

TEST(StartUpTest, RemoteCallerWithoutLineEndsWithCodeOne) {
  Started s{MakeDoor(false), {}};
  WriteSystemFiles(*s.t);
  WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  EXPECT_EQ(s.code, 1);
  // The message counts ports from 1, so com_port 0 appears as COM PORT 1. Attribute 12 is bright
  // red on black.
  EXPECT_NE(s.t->door.host.screen->RowText(1).find("! FOSSIL NOT FOUND FOR COM PORT 1"), std::string::npos);
  EXPECT_EQ(s.t->door.host.screen->At(1, 1).attr, 12);
}

TEST(StartUpTest, LineThatCannotBeMadeShowsWhyOnTheScreen) {
  Started s{MakeDoor(), {}};
  WriteSystemFiles(*s.t);
  WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  // With no line in the host, start-up has to ask make_line for one. The text left in error goes
  // to row 1 and the fossil line follows on row 2. Searching backwards from position 0 tests how
  // the row begins, since blanks fill the rest of it.
  s.t->door.host.line.reset();
  s.t->door.host.make_line = [](const std::string&, std::string& error) -> std::unique_ptr<Line> {
    error = "cannot open /dev/ttyS0: No such file or directory";
    return nullptr;
  };
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  EXPECT_EQ(s.code, 1);
  Screen& screen = *s.t->door.host.screen;
  EXPECT_EQ(screen.RowText(1).rfind("cannot open /dev/ttyS0: No such file or directory", 0), 0u);
  EXPECT_NE(screen.RowText(2).find("! FOSSIL NOT FOUND FOR COM PORT 1"), std::string::npos);
}

// A line that is made but does not open (no such device, a file, a descriptor the BBS did not
// pass) is no serial driver for the BBS: the line that tells it so stays, and the reason stands
// above it.
TEST(StartUpTest, LineThatDoesNotOpenSaysWhyAboveTheFossilLine) {
  // The cases below spell this number out as 777, so all of them must change together. The check
  // makes sure that the test process has no such descriptor open, or the expected reason would be
  // wrong.
  constexpr int kNotOpen = 777;
  ASSERT_EQ(::fcntl(kNotOpen, F_GETFD), -1);
  const std::string fossil = "! FOSSIL NOT FOUND FOR COM PORT 1";
  struct Case {
    const char* veluna_line;  // "" unset
    const char* door32_sys;   // null: none
    const char* why;
  };
  // A bad path and a device that is no terminal come in through VELUNA_LINE. The closed descriptor
  // is reached both ways, through VELUNA_LINE and through the handle in DOOR32.SYS, there for
  // types 1 and 2.
  const Case cases[] = {
      {"tty:/dev/nonexistent", nullptr, "cannot open /dev/nonexistent: No such file or directory"},
      {"tty:/dev/null,utf8", nullptr, "/dev/null is no terminal"},
      {"fd:777", nullptr, "descriptor 777 is not open"},
      {"", "1\r\n777\r\n38400\r\n", "descriptor 777 is not open"},
      {"", "2\r\n777\r\n38400\r\n", "descriptor 777 is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.veluna_line) + (c.door32_sys ? c.door32_sys : ""));
    Started s{MakeDoor(), {}};
    WriteSystemFiles(*s.t);
    WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
    if (c.door32_sys) WriteText(s.t->node_dir / "DOOR32.SYS", c.door32_sys);
    if (*c.veluna_line) s.t->env->Set("VELUNA_LINE", c.veluna_line);
    s.t->door.host.line.reset();
    s.t->door.host.make_line = MakeLine;
    s.code = RunUntilHalt(*s.t, [](Door& d) {
      InitDoorEnvironment(d);
      StartSession(d, true);
    });
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.t->error_lines, (std::vector<std::string>{c.why, fossil}));
    const Screen& screen = *s.t->door.host.screen;
    EXPECT_EQ(screen.RowText(1).rfind(c.why, 0), 0u) << screen.RowText(1);
    EXPECT_EQ(screen.RowText(2).rfind(fossil, 0), 0u) << screen.RowText(2);
  }
}

// A line the sysop or the BBS named fails for its own reason, and that reason is the red line the
// door ends with; only the COM port's own device is the serial driver the BBS expected.
TEST(StartUpTest, NamedLineThatCannotBeHadSaysWhyAndNothingOfAFossil) {
  struct Case {
    const char* what;
    const char* veluna_line;  // "" unset
    const char* door32_sys;   // null: none
    const char* last_line;    // the line the door ends with
  };
  // The stub below fails with the same text whatever it is asked for, and the door puts "! "
  // before it. The last case ends with another text: a handle that is no number is refused for
  // itself, and the stub's error does not appear.
  const Case cases[] = {
      {"listen address in use", "listen:127.0.0.1:2323", nullptr,
       "! cannot listen on 127.0.0.1:2323: Address already in use"},
      {"DOOR32.SYS socket", "", "2\r\n7\r\n", "! cannot listen on 127.0.0.1:2323: Address already in use"},
      {"DOOR32.SYS without a handle", "", "2\r\nsocket\r\n", "! DOOR32.SYS names no descriptor as its handle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Started s{MakeDoor(), {}};
    WriteSystemFiles(*s.t);
    WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
    if (c.door32_sys) WriteText(s.t->node_dir / "DOOR32.SYS", c.door32_sys);
    if (*c.veluna_line) s.t->env->Set("VELUNA_LINE", c.veluna_line);
    s.t->door.host.line.reset();
    s.t->door.host.make_line = [](const std::string&, std::string& error) -> std::unique_ptr<Line> {
      error = "cannot listen on 127.0.0.1:2323: Address already in use";
      return nullptr;
    };
    s.code = RunUntilHalt(*s.t, [](Door& d) {
      InitDoorEnvironment(d);
      StartSession(d, true);
    });
    EXPECT_EQ(s.code, 1);
    ASSERT_EQ(s.t->error_lines.size(), 1u);
    EXPECT_EQ(s.t->error_lines[0], c.last_line);
    const Screen& screen = *s.t->door.host.screen;
    // The row has to match over all 80 columns. A last_line of more than 80 characters would make
    // the subtraction wrap round to a huge count, so new cases must fit the row.
    EXPECT_EQ(screen.RowText(1), c.last_line + std::string(80 - std::strlen(c.last_line), ' '));
    EXPECT_EQ(screen.At(1, 1).attr, 12);
  }
}

TEST(StartUpTest, CallerWithoutLimitsRecordGetsZeros) {
  SampleCaller caller;
  // No limits record matches security 77. The caller gets a zeroed one and the start goes on, with
  // a download limit of 0 although the speed is known.
  caller.security = 77;
  Started s = Start({}, true, caller);
  ASSERT_FALSE(s.code.has_value());
  EXPECT_EQ(s.d().session.limits, LimitsRecord{});
  EXPECT_EQ(s.d().session.download_limit, 0);
}

TEST(StartUpTest, DownloadLimitTakesTheColumnOfTheSpeed) {
  // The columns are filled with speed / 100 + 1, so a value names its column. 57600 finds 577, but
  // 31200 and 115 give 145, the value for 14400; columns of their own would hold 313 and 2.
  LimitsRecord limits;
  for (uint32_t speed : LimitsRecord::kSpeeds) {
    limits.SetDownloadLimit(speed, static_cast<uint16_t>(speed / 100 + 1));
  }
  struct Case { uint16_t speed, expected; };
  const Case cases[] = {{0, 1},       {300, 4},     {2400, 25},   {14400, 145}, {21600, 217},
                        {38400, 385}, {57600, 577}, {64000, 641}, {31200, 145}, {115, 145}};
  for (const Case& c : cases) EXPECT_EQ(DownloadLimitForSpeed(limits, c.speed), c.expected) << c.speed;
}

TEST(StartUpTest, PathsComeFromTheConfiguration) {
  Started s{MakeTestDoor(), {}};
  ConfigRecord config;
  // Blanks around the path go and a backslash is added, while the message path below already ends
  // in one and gets no second. The paths are settled by InitDoorEnvironment alone, without any
  // caller.
  config.SetTextPath("  " + (s.t->dir / "txt").string() + " ");
  config.SetMessageBasePath((s.t->dir / "msg").string() + "\\");
  WriteSystemFiles(*s.t, config);
  s.code = RunUntilHalt(*s.t, [](Door& d) { InitDoorEnvironment(d); });
  ASSERT_FALSE(s.code.has_value());
  const DoorSession& ses = s.d().session;
  EXPECT_EQ(ses.system_dir, s.t->system_dir.string() + "\\");
  EXPECT_EQ(ses.text_dir, (s.t->dir / "txt").string() + "\\");
  EXPECT_EQ(ses.message_base_dir, (s.t->dir / "msg").string() + "\\");
  EXPECT_EQ(ses.semaphore_dir, ses.system_dir);  // empty semaphore path
  EXPECT_TRUE(ses.new_config_version);
  EXPECT_EQ(ses.paging_state, '1');
}

TEST(StartUpTest, PagingStateFromPagestat) {
  Started s{MakeTestDoor(), {}};
  WriteSystemFiles(*s.t);
  WriteText(s.t->system_dir / "PAGESTAT.RA", "3\r\n");
  s.code = RunUntilHalt(*s.t, [](Door& d) { InitDoorEnvironment(d); });
  EXPECT_EQ(s.d().session.paging_state, '3');
}

TEST(StartUpTest, ProgramDirectoryFromTheProgramPath) {
  Started s = Start();
  EXPECT_EQ(s.d().session.program_dir, s.t->program_dir.string() + "/");
}

TEST(StartUpTest, MissingEssentialsEndWithCodeOne) {
  // spoil runs on a complete set of system files, so one thing is wrong at a time. shown is looked
  // for inside all the lines joined together, because the path in front of it changes with the
  // test's directory.
  struct Case { const char* what; std::function<void(TestDoor&)> spoil; const char* shown; };
  const Case cases[] = {
      {"RA unset", [](TestDoor& t) { t.env->Set("RA", ""); }, "! Please set RA-Environment-Variable"},
      {"no CONFIG.RA", [](TestDoor& t) { std::filesystem::remove(t.system_dir / "CONFIG.RA"); },
       "/system/config.ra NOT FOUND"},
      {"short SYSINFO.BBS", [](TestDoor& t) { WriteText(t.system_dir / "SYSINFO.BBS", "x"); },
       "READING "},
  };
  for (const Case& c : cases) {
    auto t = MakeTestDoor();
    WriteSystemFiles(*t);
    c.spoil(*t);
    auto code = RunUntilHalt(*t, [](Door& d) { InitDoorEnvironment(d); });
    EXPECT_EQ(code, 1) << c.what;
    std::string shown;
    for (const std::string& line : t->error_lines) shown += line + "\n";
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << ": " << shown;
  }
}

// Files the door can do without: the report names them and the caller's session still starts.
TEST(StartUpTest, MissingLanguageOrLimitsIsReportedAndTheDoorGoesOn) {
  // What is left of the two records: the language's name, the limits' daily time and column.
  struct Case { const char* file; const char* shown; const char* language; uint16_t daily, download; };
  // Losing one file leaves the other record whole: without LANGUAGE.RA the limits keep 40 minutes
  // and 9600 / 100 + 1 = 97, and without LIMITS.RA the language is still English while both limits
  // are 0.
  const Case cases[] = {{"LANGUAGE.RA", "/system/language.ra NOT FOUND", "", 40, 97},
                        {"LIMITS.RA", "/system/LIMITS.RA NOT FOUND", "English", 0, 0}};
  for (const Case& c : cases) {
    Started s = Start({}, true, {}, [&c](TestDoor& t) { std::filesystem::remove(t.system_dir / c.file); });
    ASSERT_FALSE(s.code.has_value()) << c.file;
    const DoorSession& ses = s.d().session;
    EXPECT_TRUE(ses.files_loaded) << c.file;
    EXPECT_TRUE(ses.remote) << c.file;
    EXPECT_EQ(ses.user.Name(), SampleCaller{}.name) << c.file;
    std::string shown;
    for (const std::string& line : s.t->error_lines) shown += line + "\n";
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_EQ(ses.language.Name(), c.language) << c.file;
    EXPECT_EQ(ses.limits.DailyTime(), c.daily) << c.file;
    EXPECT_EQ(ses.download_limit, c.download) << c.file;
  }
}

TEST(StartUpTest, RaUnsetShowsTheErrorlevel) {
  auto t = MakeTestDoor();
  WriteSystemFiles(*t);
  t->env->Set("RA", "");
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { InitDoorEnvironment(d); }), 1);
  ASSERT_EQ(t->error_lines.size(), 2u);
  EXPECT_EQ(t->error_lines[1], "Errorlevel 1");
}

TEST(StartUpTest, DosPathsResolveThroughTheDriveMap) {
  auto t = MakeDoor();
  // Drive C stands for the test's own directory, and the map has to be in place before start-up
  // opens files. C:\SEM finds the directory sem, so letter case is bridged too. The session keeps
  // the DOS spelling; the translation happens when a file is used.
  t->door.host.files = std::make_unique<Files>("C=" + t->dir.string(), t->node_dir.string());
  t->env->Set("RA", "C:\\SYSTEM");
  std::filesystem::create_directory(t->dir / "sem");
  ConfigRecord config;
  config.SetSemaphorePath("C:\\SEM");
  config.SetLogFileName("C:\\SYSTEM\\RA*N.LOG");
  WriteSystemFiles(*t, config);
  WriteRecord(t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  ASSERT_FALSE(RunUntilHalt(*t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  }).has_value());
  const DoorSession& ses = t->door.session;
  EXPECT_EQ(ses.system_dir, "C:\\SYSTEM\\");
  EXPECT_EQ(ses.semaphore_dir, "C:\\SEM\\");
  EXPECT_EQ(ses.sys_info.LastCaller(), "Odo Brightwater");
  EXPECT_EQ(ses.limits.DailyTime(), 40);
  RegisterOnline(t->door, "BrAxO!PAGE");
  EXPECT_TRUE(std::filesystem::exists(t->system_dir / "USERON.BBS"));
  // The 1 in the name is the node. Finding this file in the mapped semaphore directory makes
  // CheckRaxit end the door with code 0.
  WriteText(t->dir / "sem" / "RAXIT1.BBS", "");
  EXPECT_EQ(RunUntilHalt(*t, CheckRaxit), 0);
}

TEST(StartUpTest, AddBackslash) {
  // Blanks are cut first, so a blank path stays empty and does not turn into the root. A path that
  // ends in either kind of slash is kept; otherwise a backslash is added, even to a path written
  // with forward slashes.
  struct Case { const char* in; const char* out; };
  const Case cases[] = {{"", ""}, {"   ", ""}, {"C:\\RA", "C:\\RA\\"}, {" C:\\RA\\ ", "C:\\RA\\"},
                        {"/srv/bbs", "/srv/bbs\\"}, {"/srv/bbs/", "/srv/bbs/"}};
  for (const Case& c : cases) EXPECT_EQ(AddBackslash(c.in), c.out) << c.in;
}

// --- The node's online record ---

TEST(RegisterOnlineTest, GrowsTheFileToTheNodesSlot) {
  SampleCaller caller;
  caller.attribute2 = 0x08;  // hidden
  Started s = Start({}, true, caller, [](TestDoor& t) {
    // Node 4 owns the slot at offset (4 - 1) * kSize. The file starts with one record, so slots 2
    // and 3 have to be added as zeros on the way. The 0 in the second line does not reach the
    // record, whose speed is 9600.
    WriteText(t.node_dir / "DOOR.SYS", "COM1:\r\n0\r\n8\r\n4\r\n0\r\nN\r\nN\r\n");
    UserOnRecord other;
    other.SetName("Node One");
    WriteRecord(t.system_dir / "USERON.BBS", other);
  });
  ASSERT_FALSE(s.code.has_value());
  s.d().session.exit_info.SetWantsChat(true);
  RegisterOnline(s.d(), "BrAxO!PAGE and more");

  const auto path = s.t->system_dir / "USERON.BBS";
  ASSERT_EQ(ReadAll(path).size(), 4u * UserOnRecord::kSize);
  EXPECT_EQ(ReadRecordAt<UserOnRecord>(path, 0).Name(), "Node One");  // left alone
  EXPECT_EQ(ReadRecordAt<UserOnRecord>(path, 1), UserOnRecord{});
  EXPECT_EQ(ReadRecordAt<UserOnRecord>(path, 2), UserOnRecord{});
  UserOnRecord mine = ReadRecordAt<UserOnRecord>(path, 3);
  EXPECT_EQ(mine.Name(), caller.name);
  EXPECT_EQ(mine.Handle(), caller.handle);
  EXPECT_EQ(mine.City(), caller.city);
  EXPECT_EQ(mine.Node(), 4);
  EXPECT_EQ(mine.Speed(), 9600);
  EXPECT_EQ(mine.Status(), 255);
  EXPECT_EQ(mine.Attribute(), 0x03);  // hidden and wants chat
  // The activity is cut to its first ten characters, and the calls below keep their low 16 bits:
  // 70000 - 65536 = 4464.
  EXPECT_EQ(mine.Activity(), "BrAxO!PAGE");
  EXPECT_EQ(mine.Calls(), 70000 & 0xFFFF);

  RegisterOnline(s.d(), "");
  EXPECT_EQ(ReadRecordAt<UserOnRecord>(path, 3), UserOnRecord{});  // the node is free again
  EXPECT_EQ(ReadAll(path).size(), 4u * UserOnRecord::kSize);
}

// Nodes that start at once each grow the file to their own slot: none writes over the record of
// another node that got there first.
TEST(RegisterOnlineTest, NodesStartingAtOnceKeepEachOthersRecords) {
  constexpr int kNodes = 16, kRounds = 40;
  auto bbs = MakeDoor();
  const std::filesystem::path useron = bbs->system_dir / "USERON.BBS";
  std::vector<std::unique_ptr<TestDoor>> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    nodes.push_back(MakeDoor());
    DoorSession& s = nodes.back()->door.session;
    // The doors share one system directory, and so one USERON.BBS, but each has a session of its
    // own. No start-up runs for them, so the fields for the record are set by hand.
    s.system_dir = bbs->system_dir.string() + "/";
    s.node = static_cast<uint8_t>(n);
    s.connect_speed = 9600;
    s.user.SetName("Caller " + std::to_string(n));
  }
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(useron);
    // The barrier holds the threads until all 16 have arrived and lets them go together. They use
    // it and the elements of nodes by reference, so they must be joined before the round ends.
    std::barrier start(kNodes);
    std::vector<std::thread> threads;
    for (auto& node : nodes) {
      threads.emplace_back([&start, &node] {
        start.arrive_and_wait();
        RegisterOnline(node->door, "BrAxO!PAGE");
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(ReadAll(useron).size(), size_t{kNodes} * UserOnRecord::kSize) << "round " << round;
    for (int n = 1; n <= kNodes; ++n) {
      ASSERT_EQ(ReadRecordAt<UserOnRecord>(useron, n - 1).Name(), "Caller " + std::to_string(n))
          << "round " << round;
    }
  }
}

// A local session takes no slot, and the file is not even created.
TEST(RegisterOnlineTest, LocalSessionWritesNothing) {
  Started s = Start({}, false);
  RegisterOnline(s.d(), "BrAxO!PAGE");
  EXPECT_FALSE(std::filesystem::exists(s.t->system_dir / "USERON.BBS"));
}

}  // namespace
}  // namespace veluna
