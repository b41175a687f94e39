#pragma once
// A caller of the real door on the sample BBS, step by step: waits for a text, then types. The
// steps of a whole call that ends in a letter to the sysop: the reason, the unanswered page, the
// menu's message entry, the door's editor and /S, no attach, Enter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {

// Wait until `text` comes after where the caller's last awaited text came, then send.
struct DialogueStep {
  std::string text;
  std::string send;
};

// The menu is drawn a character at a time; every drawing ends with the cursor parked so.
constexpr const char* kMenuParked = "\x1b[24;1H\x1b[0;30m \b";

inline std::vector<DialogueStep> LetterSteps(const std::string& reason, const std::string& subject,
                                           const std::string& line) {
  return {{kReasonScreen, reason + "\r"},
          {kMenuShown, ""},
          {kMenuParked, "2"},  // down to the message entry
          {kMenuParked, "\r"},
          {"Subject : ", subject + "\r"},
          {"01: ", line + "\r/s\r"},
          {"[y/N]", "n"},
          {"Your message is stored.", ""},
          {"Press [Enter] to go on", "\r"}};
}

// The letter written and "y" to the attach question: the caller's upload comes next.
inline std::vector<DialogueStep> AttachingLetterSteps(const std::string& reason, const std::string& subject,
                                                    const std::string& line) {
  std::vector<DialogueStep> steps = LetterSteps(reason, subject, line);
  steps.resize(7);  // up to the attach question
  steps.back().send = "y";
  return steps;
}

// The letter written, the base refusing it, the caller leaving by the menu.
inline std::vector<DialogueStep> RefusedLetterSteps(const std::string& reason, const std::string& subject,
                                                  const std::string& line) {
  std::vector<DialogueStep> steps = LetterSteps(reason, subject, line);
  steps.resize(7);  // up to the attach question
  steps.push_back({"Error accessing Message base, sorry!", ""});
  steps.push_back({"Press [Enter] to go on", "\r"});
  steps.push_back({kMenuParked, "2"});  // the message entry is still chosen: down to the last
  steps.push_back({kMenuParked, "\r"});
  return steps;
}

// A caller taking the steps one at a time; `from` is where the next awaited text is looked for.
struct Caller {
  DoorProcess& door;
  size_t from = 0;

  // Whether the step's text came in time.
  bool Sees(const DialogueStep& step) { return door.WaitFor(step.text, from); }
  // False when the text did not come in time.
  bool Take(const DialogueStep& step) {
    if (!Sees(step)) return false;
    from = door.Received().find(step.text, from) + step.text.size();
    if (!step.send.empty()) door.Send(step.send);
    return true;
  }
  // Every step in turn; a failure names the text that did not come and shows what came instead.
  ::testing::AssertionResult TakeAll(const std::vector<DialogueStep>& steps) {
    for (const DialogueStep& step : steps) {
      if (!Take(step)) {
        return ::testing::AssertionFailure() << "no \"" << step.text << "\" in: " << door.Received().substr(from);
      }
    }
    return ::testing::AssertionSuccess();
  }
};

}  // namespace veluna::e2e
