#pragma once
// The user editor's form: its field table, the screen image with the labels, the highlight and
// the walk between fields with the cursor keys.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace veluna {

struct Door;
class UserRecord;

// How a field is shown and edited.
enum class FieldKind : uint8_t {
  kText, kPassword, kByte, kWord, kLong, kFlagSet, kSex, kProtocol, kLanguage, kDateFormat,
  kDateTime, kTimeLeft, kAttribute,
};

struct FormField {
  int number;
  std::string_view label;
  int row, highlight_from, value_at;
  FieldKind kind;
  int width = 0;  // text fields
  std::string (*text_get)(const UserRecord&) = nullptr;
  void (*text_set)(UserRecord&, std::string_view) = nullptr;
  uint32_t (*number_get)(const UserRecord&) = nullptr;
  void (*number_set)(UserRecord&, uint32_t) = nullptr;
  int byte = 0, bit = 0;  // attribute flags: attribute byte 1 or 2, bit 0..7
};

std::span<const FormField> FormFields();
// Null for a number with no field (the gaps 24-33, 49-60, 67).
const FormField* FindFormField(int number);
// The field the cursor key with this scan code moves to from field `current`; other keys stay.
int NextFormField(int current, uint8_t scan);

constexpr int kFormRows = 25;
using FormImage = std::array<Cell, Screen::kColumns * kFormRows>;
// Every label, its dot or marker cell; rows 24 and 25 blank.
const FormImage& UserFormImage();

// The blue background behind a field's label, up to its dot.
void HighlightField(Door& d, const FormField& field, bool on);

}  // namespace veluna
