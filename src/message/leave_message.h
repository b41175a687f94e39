#pragma once
// The message to the sysop: the area found and its rules applied, sender, recipient and subject
// taken, the text written in the door's editor or the BBS's external one, an optional file
// attach, and the message saved into the area's Hudson or JAM base.
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

struct Door;

struct LeaveMessageRequest {
  uint16_t area = 0;         // 0: the caller's current message area
  std::string from;          // asked for when empty; the area's alias rules may replace it
  std::string to;            // asked for (and checked) when empty
  std::string subject;       // asked for when empty
  bool is_private = false;   // forced on in private-only areas
  std::string program_id;    // at most 40 characters
  bool allow_external_editor = false;
};

// True when a message was saved.
bool LeaveMessage(Door& d, LeaveMessageRequest request);

}  // namespace veluna
