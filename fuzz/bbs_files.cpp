// The BBS's files: the first input byte picks one file of the sample BBS, the rest becomes that
// file, and the door starts on it and takes the sample caller through the dialogue.
#include <filesystem>
#include <string>

#include "rig/fuzz_door.h"

namespace {

constexpr size_t kMaxInput = 16384;

enum class Place { kSystem, kNode, kMessageBase };
struct BbsFile {
  Place place;
  const char* name;
};
// Index = the first input byte modulo the table's size.
constexpr BbsFile kFiles[] = {
    {Place::kSystem, "CONFIG.RA"},    {Place::kSystem, "SYSINFO.BBS"},  {Place::kNode, "EXITINFO.BBS"},
    {Place::kSystem, "LIMITS.RA"},    {Place::kSystem, "LANGUAGE.RA"},  {Place::kNode, "EVENTS.RA"},
    {Place::kSystem, "PAGESTAT.RA"},  {Place::kNode, "MODEM.RA"},       {Place::kNode, "DOOR.SYS"},
    {Place::kSystem, "USERON.BBS"},   {Place::kMessageBase, "USERS.BBS"}, {Place::kSystem, "VIP.CTL"},
};

std::filesystem::path PathOf(const veluna::TestDoor& t, const BbsFile& file) {
  switch (file.place) {
    case Place::kSystem: return t.system_dir / file.name;
    case Place::kNode: return t.node_dir / file.name;
    default: return t.sample->msgbase_dir / file.name;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return -1;
  auto t = veluna::MakeFuzzDoor();
  const BbsFile& file = kFiles[data[0] % std::size(kFiles)];
  veluna::WriteFuzzFile(PathOf(*t, file), veluna::InputBytes(data + 1, size - 1));
  veluna::ScriptSampleCaller(*t);
  veluna::RunDoor(*t);
  return 0;
}
