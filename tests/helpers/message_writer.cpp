// Another node writing messages:
// "message_writer RA_DIR HUDSON_DIR AREAS WRITER COUNT [HOLD [PAUSE_MS]]".
// For each of COUNT rounds it writes one message into each area of AREAS (digits of area numbers
// of RA_DIR's MESSAGES.RA) through OpenAreaBase, as the door does: from "Writer WRITER", subject
// "WRITER/ROUND", one line of text. With HOLD, the first round's messages are kept open (typed)
// until every area's base holds HOLD messages of other writers; with PAUSE_MS, each round is
// typed for that long before it is saved. Exit code 0, or 1 with the reason on standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "door_context.h"
#include "message/area_base.h"
#include "message/jam_base.h"

namespace {

using namespace veluna;

Door MakeNode() {
  Door d;
  d.host.clock = MakeRealClock();
  d.host.screen = std::make_unique<Screen>(25);
  d.host.display = MakeNullDisplay();
  d.host.speaker = MakeNullSpeaker();
  d.host.files = std::make_unique<Files>();
  d.host.error_output = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  return d;
}

// Messages in the area's base, by the length of its index.
uintmax_t MessagesIn(Door& d, const std::string& ra, const std::string& hudson_dir, uint16_t area) {
  MessageAreaRecord record;
  FindMessageArea(d, ra, area, true, record);
  std::error_code ec;
  if (record.Attribute() & 0x80) return std::filesystem::file_size(record.JamBase() + ".JDX", ec) / 8;
  return std::filesystem::file_size(hudson_dir + "MSGIDX.BBS", ec) / 3;
}

void HoldUntil(Door& d, const std::string& ra, const std::string& hudson_dir, const std::string& areas,
               uintmax_t count) {
  for (int waited = 0; waited < 120000; waited += 10) {
    bool all = true;
    for (char a : areas) all = all && MessagesIn(d, ra, hudson_dir, static_cast<uint16_t>(a - '0')) >= count;
    if (all) return;
    d.host.clock->Pause(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 8) {
    std::fprintf(stderr, "usage: message_writer RA_DIR HUDSON_DIR AREAS WRITER COUNT [HOLD [PAUSE_MS]]\n");
    return 2;
  }
  const std::string ra = argv[1], hudson_dir = argv[2], areas = argv[3], writer = argv[4];
  const int count = std::atoi(argv[5]);
  const uintmax_t hold = argc >= 7 ? std::strtoull(argv[6], nullptr, 10) : 0;
  const int pause_ms = argc == 8 ? std::atoi(argv[7]) : 0;
  Door d = MakeNode();
  for (int round = 0; round < count; ++round) {
    std::vector<std::unique_ptr<MessageBase>> open;
    for (char a : areas) {
      AreaBaseRequest request;
      request.system_path = ra;
      request.hudson_path = hudson_dir;
      request.addresses[0] = {2, 2440, 17, 0};
      request.area_number = static_cast<uint16_t>(a - '0');
      request.by_area_num = true;
      request.program_id = "message_writer";
      std::unique_ptr<MessageBase> base = OpenAreaBase(d, request);
      if (!base) {
        std::fprintf(stderr, "writer %s: area %c did not open\n", writer.c_str(), a);
        return 1;
      }
      base->NewMessage(d);
      base->SetFrom("Writer " + writer);
      base->SetTo("Rowan Ashgrove");
      base->SetSubject(writer + "/" + std::to_string(round));
      AddLine(*base, "Message " + std::to_string(round) + " of writer " + writer + ".");
      open.push_back(std::move(base));
    }
    if (round == 0 && hold > 0) HoldUntil(d, ra, hudson_dir, areas, hold);
    if (pause_ms > 0) d.host.clock->Pause(pause_ms);
    for (size_t i = 0; i < open.size(); ++i) {
      if (uint16_t error = open[i]->Save(d)) {
        std::fprintf(stderr, "writer %s: area %c: save gave %u\n", writer.c_str(), areas[i], error);
        return 1;
      }
      open[i]->Unlock(d);
      open[i]->Close();
    }
  }
  return 0;
}
