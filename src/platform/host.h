#pragma once
// The host services one run of the door works with. The test rig fills it with test services.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace veluna {

struct Host {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<Environment> env;
  std::unique_ptr<Files> files;
  // The caller's line: set by the rig, or made on first use from its VELUNA_LINE value.
  std::unique_ptr<Line> line;
  std::function<std::unique_ptr<Line>(const std::string& setting, std::string& error)> make_line;
  // Where the door's error lines also go (UTF-8), for the sysop to read after the door: standard
  // error when nobody sees the screen, the terminal itself once the tty console gives it back.
  std::function<void(const std::string& utf8_line)> error_output;
  // The door's notes for the sysop (the speaker chosen) that standard error could not take, it
  // being the caller's line: the door writes them to its log once it knows it.
  std::vector<std::string> log_notes;
  std::vector<std::string> args;  // command-line parameters, without the program name
  std::string program_path;       // the program's own path as started
};

}  // namespace veluna
