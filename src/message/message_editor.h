#pragma once
// The message text: the door's own line editor, or the BBS's external full-screen editor with
// its exchange files MSGINF (the header, for the editor) and MSGTMP (the text, from it).
#include <string>

#include "message/message_base.h"

namespace veluna {

struct Door;

constexpr size_t kEditorLineMax = 75;
constexpr int kEditorLines = 50;

// Up to 50 lines of up to 75 characters, each added to the base. A line "/S" or Escape then S
// ends the text, Escape then C drops the line being typed, Escape then A aborts. True when the
// caller aborted.
bool RunInternalEditor(Door& d, MessageBase& base);

// What the external editor is told in MSGINF.
struct EditorHeader {
  std::string from, to, subject, area_name;
  bool is_private = false;
};

// Runs the BBS's external editor command line (from the BBS configuration, never from what a
// caller typed) and adds MSGTMP's lines to the base. True when it aborted: the editor failed,
// the carrier went, or no MSGTMP came back. MSGTMP is deleted before the editor runs and on
// every way out, so no earlier caller's text is taken for this one's.
bool RunExternalEditor(Door& d, MessageBase& base, const EditorHeader& header);

}  // namespace veluna
