// The message bases the door appends to. The first input byte picks the base and the letter:
// bit 0 the sample's JAM area (else its Hudson area), bit 1 netmail from and to points, bit 2 a
// text longer than a base takes, bit 3 a file attach (bit 4: one too long for the base), bit 5 a
// second letter after the first. The rest is the base's files in order, each ended by
// "=NEXT=": MSGINFO.BBS, MSGIDX.BBS, MSGTOIDX.BBS, MSGHDR.BBS, MSGTXT.BBS, or CHATTER.JHR,
// .JDX, .JDT, .JLR; a file the input does not reach keeps the sample's.
// The area's base is opened as the door opens it and the letters written as the door writes
// them. Aborts when the door lost or changed a byte it does not own, wrote into a base it
// refused, wrote a message a reader takes for deleted, or refused the base it had just written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "message/area_base.h"
#include "rig/fuzz_door.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxInput = 32768;
constexpr uint8_t kJam = 0x01, kNetmail = 0x02, kLongText = 0x04, kAttach = 0x08, kLongAttach = 0x10,
                  kSecondLetter = 0x20;
constexpr std::string_view kFileEnd = "=NEXT=";
constexpr uint16_t kHudsonArea = 1, kJamArea = 2;
constexpr size_t kHudsonInfoSize = 406, kHudsonIndexSize = 3;
constexpr size_t kJamCountersAt = 8, kJamCountersEnd = 16, kJamIndexSize = 8;
constexpr uint16_t kDeletedMsgNum = 0xFFFF;

// A base file, and the bytes at its start the door rewrites in place.
struct BaseFile {
  fs::path path;
  size_t rewritten_from = 0, rewritten_to = 0;
};

std::vector<BaseFile> FilesOf(const veluna::SampleBbsLayout& layout, bool jam) {
  if (jam) {
    auto with = [&layout](const char* ext) { return fs::path(layout.jam_base).concat(ext); };
    return {{with(".JHR"), kJamCountersAt, kJamCountersEnd}, {with(".JDX")}, {with(".JDT")}, {with(".JLR")}};
  }
  const fs::path& dir = layout.msgbase_dir;
  return {{dir / "MSGINFO.BBS", 0, kHudsonInfoSize}, {dir / "MSGIDX.BBS"}, {dir / "MSGTOIDX.BBS"},
          {dir / "MSGHDR.BBS"}, {dir / "MSGTXT.BBS"}};
}

// Both bases' files: the door of an input writes nothing else.
std::vector<fs::path> BaseFiles(const veluna::SampleBbsLayout& layout) {
  std::vector<fs::path> paths;
  for (bool jam : {false, true}) {
    for (const BaseFile& file : FilesOf(layout, jam)) paths.push_back(file.path);
  }
  return paths;
}

void WriteParts(const std::vector<BaseFile>& files, std::string_view parts) {
  for (const BaseFile& file : files) {
    size_t end = parts.find(kFileEnd);
    if (end == std::string_view::npos) return;
    veluna::WriteFuzzFile(file.path, parts.substr(0, end));
    parts.remove_prefix(end + kFileEnd.size());
  }
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Contents(const std::vector<BaseFile>& files) {
  std::vector<std::string> contents;
  for (const BaseFile& file : files) contents.push_back(Slurp(file.path));
  return contents;
}

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "message base: %s\n", what.c_str());
  std::abort();
}

// Every byte that was there is there still, but for the ones the door rewrites in place.
void CheckKept(const std::vector<BaseFile>& files, const std::vector<std::string>& before,
               const std::vector<std::string>& after) {
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string &was = before[i], &is = after[i];
    if (is.size() < was.size()) Fault(files[i].path.filename().string() + " got shorter");
    for (size_t at = 0; at < was.size(); ++at) {
      bool rewritten = at >= files[i].rewritten_from && at < files[i].rewritten_to;
      if (!rewritten && is[at] != was[at]) Fault(files[i].path.filename().string() + " changed at " + std::to_string(at));
    }
  }
}

uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The saved letter is one record more in each index, and in a Hudson base not a deleted one.
void CheckSaved(bool jam, const std::vector<std::string>& before, const std::vector<std::string>& after) {
  if (jam) {
    if (after[1].size() != before[1].size() + kJamIndexSize) Fault("the JAM index did not grow by one record");
    return;
  }
  const std::string& index = after[1];
  if (index.size() != before[1].size() + kHudsonIndexSize) Fault("MSGIDX.BBS did not grow by one record");
  uint16_t number = Word(index, index.size() - kHudsonIndexSize);
  if (number == kDeletedMsgNum) Fault("the saved message has the number of a deleted one");
}

veluna::AreaBaseRequest Request(const veluna::TestDoor& t, bool jam) {
  veluna::AreaBaseRequest request;
  request.system_path = t.sample->ra;
  request.hudson_path = t.sample->msgbase_dir.string() + "/";
  request.addresses[0] = {2, 2440, 17, 0};
  request.area_number = jam ? kJamArea : kHudsonArea;
  request.program_id = "VELUNA";
  return request;
}

// The letter as the door writes it: the header fields, the text, the attach, Save, Unlock.
uint16_t WriteLetter(veluna::Door& d, veluna::MessageBase& base, uint8_t flags) {
  if (flags & kNetmail) {
    base.SetMailKind(veluna::kNetMail);
    base.SetOrigAddress({2, 2440, 17, 5});
    base.SetDestAddress({1, 154, 220, 3});
  }
  base.NewMessage(d);
  base.SetFrom("Ilse Marwick");
  base.SetTo("Sysop");
  base.SetPrivate(true);
  base.SetSubject("Tide tables");
  base.AddKludge("PATH: 2440/17");
  veluna::AddLine(base, "The chart for March is missing.");
  if (flags & kLongText) base.AddText(std::string(5000, 'x'));
  if (flags & kAttach) base.SetFileAttach(flags & kLongAttach ? std::string(100, 'A') : "C:\\RA\\ATTACH\\TIDES.ZIP");
  uint16_t result = base.Save(d);
  base.Unlock(d);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return -1;
  const uint8_t flags = data[0];
  const bool jam = flags & kJam;
  auto t = veluna::MakeFuzzDoor(BaseFiles);
  veluna::Door& d = t->door;
  const std::vector<BaseFile> files = FilesOf(*t->sample, jam);
  WriteParts(files, veluna::InputBytes(data + 1, size - 1));
  const std::vector<std::string> given = Contents(files);

  veluna::AreaBaseRequest request = Request(*t, jam);
  std::unique_ptr<veluna::MessageBase> base = veluna::OpenAreaBase(d, request);
  const std::vector<std::string> opened = Contents(files);
  // Opening writes nothing, but for the header block of a JAM base it makes.
  if (!(jam && given[0].empty())) CheckKept(files, given, opened);
  if (!base) return 0;

  std::vector<std::string> before = opened;
  for (int letter = 1; letter <= (flags & kSecondLetter ? 2 : 1); ++letter) {
    uint16_t result = WriteLetter(d, *base, flags);
    const std::vector<std::string> after = Contents(files);
    if (result != 0 && after != before) Fault("a refused letter changed the base");
    if (result != 0 && letter == 2 && result != veluna::kBaseFull) Fault("the base just written is refused");
    if (result != 0) break;
    CheckKept(files, before, after);
    CheckSaved(jam, before, after);
    before = after;
  }
  base->Close();
  return 0;
}
