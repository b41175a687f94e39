// The language text file: the numbered prompts the door shows, each with its colour. A header
// of index entries is followed by the prompt records, one colour byte and the characters each.
#include <array>
#include <string>

#include "mkbbs/sample_parts.h"
#include "support/byte_image.h"

namespace veluna::sample_bbs {
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kPromptCount = 664;
constexpr size_t kHeaderSize = 2 + 2 * kPromptCount;  // the count, then one entry per prompt

struct Prompt {
  uint16_t number;
  uint8_t colour;
  const char* text;
};

constexpr std::array<Prompt, 33> kPrompts = {{
    {72, 0x0E, "The sysop is looking at your account - one moment, please."},
    {74, 0x0C, "The sysop has closed your access to this system."},
    {75, 0x0C, "Goodbye - the line is being dropped now."},
    {117, 0x0A, "Yes"},
    {118, 0x0C, "No"},
    {120, 0x0A, "Attach a file from this computer's disk."},
    {121, 0x03, "Path and name of the file (Enter alone ends): "},
    {123, 0x0C, "No such file:"},
    {251, 0x0F, "Sunday"},
    {252, 0x0F, "Monday"},
    {253, 0x0F, "Tuesday"},
    {254, 0x0F, "Wednesday"},
    {255, 0x0F, "Thursday"},
    {256, 0x0F, "Friday"},
    {257, 0x0F, "Saturday"},
    {258, 0x0E, "Press [Enter] to go on"},
    {301, 0x0A, "Your message is stored. The sysop will read it soon."},
    {307, 0x0E, "To      : "},
    {309, 0x0C, "Messages to \"Sysop\" cannot go out into this echo area."},
    {314, 0x0C, "Sorry, you may not write messages in this area."},
    {318, 0x0F, "Writing a"},
    {319, 0x0F, "message in area"},
    {322, 0x0E, "From    : "},
    {324, 0x0E, "Subject : "},
    {335, 0x0F, "Would you like to attach a file?"},
    {340, 0x0C, "Message dropped - nothing was stored."},
    {381, 0x0B, "local"},
    {382, 0x0B, "netmail"},
    {383, 0x0B, "echomail"},
    {486, 0x0C, "Nobody of that name is a user here."},
    {651, 0x07, "Unknown"},
    {652, 0x07, "Male"},
    {653, 0x07, "Female"},
}};

// An index entry e stands for the file position e - (e >> 8); the smallest entry that does.
uint16_t IndexEntryFor(size_t position) {
  size_t e = position;
  while (e - (e >> 8) < position) ++e;
  return static_cast<uint16_t>(e);
}

// Prompts nobody wrote are records of colour 0 and no characters: empty texts.
std::string LanguageFile(std::string& error) {
  std::array<std::string, kPromptCount + 1> records;
  for (uint16_t n = 1; n <= kPromptCount; ++n) records[n] = std::string(1, '\0');
  for (const Prompt& p : kPrompts) records[p.number] = static_cast<char>(p.colour) + std::string(p.text);

  std::string file(kHeaderSize, '\0');
  std::array<uint16_t, kPromptCount + 1> entries{};
  for (uint16_t n = 1; n <= kPromptCount; ++n) {
    if (file.size() > 0xFF00) {
      error = "the language texts do not fit their 16-bit index";
      return {};
    }
    entries[n] = IndexEntryFor(file.size());
    file += records[n];
  }
  Bytes header(reinterpret_cast<uint8_t*>(file.data()), kHeaderSize);
  SetU16(header, 0, kPromptCount);
  for (uint16_t n = 1; n <= kPromptCount; ++n) SetU16(header, 2 * n, entries[n]);
  return file;
}

}  // namespace

bool WriteLanguageFile(const Plan& plan, std::string& error) {
  std::string file = LanguageFile(error);
  if (file.empty()) return false;
  return WriteWholeFile(plan.layout.language_file, file, error);
}

}  // namespace veluna::sample_bbs
