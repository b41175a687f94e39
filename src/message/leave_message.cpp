/*
 * Takes the caller from a message area to a saved message. LeaveMessage looks up the area, applies
 * its rules on privacy, sender names and write access, asks for the fields the door left empty,
 * then opens the area's base and lets an editor fill it. Save is reached only when the editor
 * reports that the text was not aborted. The prompts share the input settings in d.term.field, so
 * SetFieldLook must run before the first of them.
 */
#include "message/leave_message.h"

#include <memory>

#include "term/key_wait.h"
#include "door_context.h"
#include "message/area_base.h"
#include "message/file_attach.h"
#include "message/message_editor.h"
#include "support/crc.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/char_set.h"
#include "term/codes.h"
#include "term/line_input.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr std::string_view kBaseError = "@X0C Error accessing Message base, sorry!";
constexpr std::string_view kTextCutNotice = "@X0CThe message was longer than this area takes: its end is cut off.";
constexpr uint8_t kPrivateOnly = 1, kReadOnlyArea = 3;
constexpr uint8_t kLocalArea = 0, kEchoArea = 2;
constexpr uint8_t kAttachesAllowed = 0x04, kAliasesAllowed = 0x08, kForceHandle = 0x20;
constexpr uint8_t kUserDeleted = 0x01, kUserFullScreenEditor = 0x40;
constexpr size_t kNameField = 60;
constexpr uint8_t kFieldColour = 3, kPatternColour = 8;
constexpr int kClosingPauseTicks = 9;

namespace text {
constexpr uint16_t kPressEnter = 258, kSaved = 301, kTo = 307, kNoSysopInEcho = 309, kMayNotWrite = 314,
                   kWritingA = 318, kMessageInArea = 319, kFrom = 322, kSubject = 324, kDropped = 340,
                   kAreaKinds = 381, kNoSuchUser = 486;
}

// Reading or writing is not enough: the area's sysops may write where its writers may not.
bool MayWrite(const Door& d, const MessageAreaRecord& area) {
  const UserRecord& user = d.session.user;
  uint16_t security = user.Security();
  uint32_t flags = user.AllFlags();
  bool writer = security >= area.WriteSecurity() && FlagsMatch(flags, area.WriteFlags(), area.WriteNotFlags());
  bool sysop = security >= area.SysopSecurity() && FlagsMatch(flags, area.SysopFlags(), area.SysopNotFlags());
  // Level and flags must both pass for either role, and a read-only area refuses even its sysops.
  return area.MsgKinds() != kReadOnlyArea && (writer || sysop);
}

void RefuseWriting(Door& d) {
  ForceColour(d, 7);
  ClearScreen(d);
  OutText(d, LanguageText(d, text::kMayNotWrite) + "\r\n");
  OutText(d, "\r\n@X0E" + LanguageText(d, text::kPressEnter));
  WaitForEnter(d);
}

// Typed names and subjects: capitals at word starts, cyan on the screen's background.
void SetFieldLook(Door& d) {
  // Changes the shared field settings in place; they stay as set here after the prompts are done.
  InputField& field = d.term.field;
  field.style = kFieldCapitalised;
  field.colours = ColourSet{kFieldColour, kFieldColour, kFieldColour, kFieldColour, kFieldColour,
                            field.colours.background};
  field.pattern_colour = kPatternColour;
  field.capitalise = true;
}

void ShowHeader(Door& d, const MessageAreaRecord& area, bool is_private) {
  OutText(d, LanguageText(d, text::kWritingA) + " ");
  // Types 0 to 2 have their names at texts 381 to 383. A higher type shows no name, since its
  // number would pick an unrelated text.
  if (area.Typ() <= kEchoArea) OutText(d, LanguageText(d, static_cast<uint16_t>(text::kAreaKinds + area.Typ())) + " ");
  OutText(d, LanguageText(d, text::kMessageInArea) + " ");
  OutText(d, "\"" + area.Name() + "\".");
  if (is_private) OutText(d, " [private]");
  OutText(d, "\r\n\n");
}

// A value given by the door is shown; an empty one is asked for. False when the caller left
// the field with Escape or empty.
bool AskField(Door& d, uint16_t prompt, std::string& value) {
  // A filled value is shown and accepted without input, so a caller that wants to ask again must
  // clear it first.
  if (!value.empty()) {
    OutLine(d, "@X0E" + LanguageText(d, prompt) + "@X03" + value);
    return true;
  }
  OutText(d, "@X0E" + LanguageText(d, prompt));
  uint8_t k = LineInput(d, kNameField, ' ', value, PrintableCharacters());
  if (k == kInputEsc) return false;
  OutRaw(d, "\r\n");
  return !value.empty();
}

enum class UserLookup { kFound, kNotFound, kNoUserFiles };

// A user of the BBS by name or handle, through USERSIDX.BBS; a deleted user is nobody. Both
// files are only read, and closed again at once.
UserLookup FindUser(Door& d, std::string_view name) {
  // Entry r of the index belongs to record r of USERS.BBS, so the loop counter gives the place of
  // the user record. Only the CRC of the name or handle is compared.
  SharedFile index, users;
  const std::string& dir = d.session.message_base_dir;
  if (!OpenShared(d, index, dir + "USERSIDX.BBS", UserIndexRecord::kSize, OpenMode::kReadOnly) ||
      !OpenShared(d, users, dir + "USERS.BBS", UserRecord::kSize, OpenMode::kReadOnly))
    return UserLookup::kNoUserFiles;
  uint32_t crc = UpperNameCrc32(name);
  UserIndexRecord entry;
  for (uint64_t r = 0; index.file.ReadExact(entry.Data(), entry.kSize) == 0; ++r) {
    // A match on a deleted or unreadable record does not end the search; a later entry may hold a
    // live user of the same name.
    if (crc != entry.NameCrc() && crc != entry.HandleCrc()) continue;
    UserRecord user;
    if (users.file.Seek(r * UserRecord::kSize) == 0 && users.file.ReadExact(user.Data(), user.kSize) == 0 &&
        (user.Attribute() & kUserDeleted) == 0)
      return UserLookup::kFound;
  }
  return UserLookup::kNotFound;
}

enum class Recipient { kAccepted, kAskAgain, kGiveUp };

Recipient CheckRecipient(Door& d, uint8_t area_type, std::string& to) {
  bool sysop = UpperText(to) == "SYSOP";
  if (area_type == kLocalArea) {
    // "Sysop" in any mix of case becomes the configured name, which is then looked up like any
    // other and goes into the message.
    if (sysop) to = d.session.config.SysopName();
    UserLookup found = FindUser(d, to);
    // Without the user files no name can be accepted, so asking again would never end.
    if (found == UserLookup::kNoUserFiles) return Recipient::kGiveUp;
    if (found == UserLookup::kFound) return Recipient::kAccepted;
    OutLine(d, LanguageText(d, text::kNoSuchUser));
    return Recipient::kAskAgain;
  }
  // Only local areas look the name up. An echo area just refuses "Sysop", and the other types take
  // any name.
  if (area_type == kEchoArea && sysop) {
    OutLine(d, LanguageText(d, text::kNoSysopInEcho));
    return Recipient::kAskAgain;
  }
  return Recipient::kAccepted;
}

// A recipient the door gives is taken as it is; a typed one must be someone who can read it.
bool AskRecipient(Door& d, uint8_t area_type, std::string& to) {
  if (!to.empty()) return AskField(d, text::kTo, to);
  for (;;) {
    // AskField would take the refused name for one given by the door and show it instead of
    // asking, so it is emptied on each round.
    to.clear();
    if (!AskField(d, text::kTo, to)) return false;
    Recipient r = CheckRecipient(d, area_type, to);
    if (r != Recipient::kAskAgain) return r == Recipient::kAccepted;
  }
}

AreaBaseRequest BaseRequest(const Door& d, const LeaveMessageRequest& r) {
  AreaBaseRequest request;
  request.system_path = d.session.system_dir;
  request.hudson_path = d.session.message_base_dir;
  for (size_t i = 0; i < kAddressCount; ++i) request.addresses[i] = ReadNetAddress(d.session.config.Address(static_cast<int>(i)));
  request.program_id = r.program_id.substr(0, kMaxProgramId);
  request.area_number = r.area;
  request.by_area_num = d.session.new_config_version;
  return request;
}

// True when the caller aborted the text.
bool TakeText(Door& d, MessageBase& base, const LeaveMessageRequest& r, const std::string& area_name) {
  // The external editor needs the door's consent, the user's own setting and a configured command
  // line; when one is missing, the internal editor takes over.
  bool external = r.allow_external_editor && (d.session.user.Attribute() & kUserFullScreenEditor) != 0 &&
                  !d.session.config.ExternalEditor().empty();
  if (!external) return RunInternalEditor(d, base);
  return RunExternalEditor(d, base, EditorHeader{r.from, r.to, r.subject, area_name, r.is_private});
}

// Saved and counted only when the base took it.
bool SaveMessage(Door& d, MessageBase& base) {
  bool saved = base.Save(d) == 0;
  // Released after a failed Save too, because a base can still hold the lock then.
  base.Unlock(d);
  if (!saved) {
    OutText(d, "\r\n" + std::string(kBaseError) + "\r\n");
    return false;
  }
  OutText(d, "\r\n@X0A" + LanguageText(d, text::kSaved) + "\r\n");
  // The count is raised in the session's user record; nothing is written to USERS.BBS here.
  UserRecord& user = d.session.user;
  user.SetMessagesPosted(static_cast<uint16_t>(user.MessagesPosted() + 1));
  return true;
}

// Whatever happened is read before the door goes on.
void ClosingPrompt(Door& d) {
  DelayTicks(d, kClosingPauseTicks);
  OutText(d, "\r\n@X0E" + LanguageText(d, text::kPressEnter));
  WaitForEnter(d);
}

}  // namespace

bool LeaveMessage(Door& d, LeaveMessageRequest r) {
  if (r.area == 0) r.area = d.session.user.MessageArea();
  MessageAreaRecord area;
  AreaLookup lookup = FindMessageArea(d, d.session.system_dir, r.area, d.session.new_config_version, area);
  // Only a missing area file is reported; any other failed lookup returns without a word.
  if (lookup == AreaLookup::kNoAreaFile) OutText(d, kBaseError);
  if (lookup != AreaLookup::kFound) return false;
  if (area.MsgKinds() == kPrivateOnly) r.is_private = true;
  // Where the area allows neither aliases nor handles, the user's real name replaces any sender
  // the door gave. Where it only allows aliases, r.from stays as it is and is asked for when
  // empty.
  if ((area.Attribute() & (kAliasesAllowed | kForceHandle)) == 0) r.from = d.session.user.Name();
  if (!MayWrite(d, area)) {
    RefuseWriting(d);
    return false;
  }
  // A forced handle overrides the sender even when the door gave one. A user without a handle
  // writes under the real name.
  if (area.Attribute() & kForceHandle) {
    r.from = d.session.user.Handle().empty() ? d.session.user.Name() : d.session.user.Handle();
  }

  ForceColour(d, 7);
  ClearScreen(d);
  SetFieldLook(d);
  ShowHeader(d, area, r.is_private);
  // Leaving the sender field skips the recipient. The base is not open yet, so there is nothing to
  // close when a prompt is left.
  if (!AskField(d, text::kFrom, r.from) || !AskRecipient(d, area.Typ(), r.to)) return false;
  // Names are typed with this switch on, the subject with it off; the rest of the field look
  // stays.
  d.term.field.capitalise = false;
  if (!AskField(d, text::kSubject, r.subject)) return false;

  AreaBaseRequest request = BaseRequest(d, r);
  std::unique_ptr<MessageBase> base = OpenAreaBase(d, request);
  if (!base) {
    OutText(d, "\r\n" + std::string(kBaseError) + "\r\n");
    ClosingPrompt(d);
    return false;
  }
  // Must come before the setters, since it clears what they store.
  base->NewMessage(d);
  base->SetFrom(r.from);
  base->SetTo(r.to);
  base->SetLocal(area.Typ() == kLocalArea);
  base->SetPrivate(r.is_private);
  base->SetSubject(r.subject);

  bool saved = false;
  if (TakeText(d, *base, r, area.Name())) {
    OutText(d, "\r\n\n@X0C" + LanguageText(d, text::kDropped) + "\r\n");
  } else {
    // Told before saving, though the shortened message is still saved.
    if (base->TextWasCut()) OutLine(d, "\r\n" + std::string(kTextCutNotice));
    if (area.Attribute() & kAttachesAllowed) TakeFileAttach(d, *base);
    saved = SaveMessage(d, *base);
  }
  // Closed before the prompt, so the base and its lock are not held while the door waits for a
  // key.
  base->Close();
  base.reset();
  ClosingPrompt(d);
  return saved;
}

}  // namespace veluna
