/*
 * Looks an area up in messages.ra, turns its record into a Hudson or JAM base, and hands that base
 * out only after it has been opened and its lock tried once. FindMessageArea fetches the record,
 * MakeBase picks the class from the record's attribute, and OpenAreaBase drives both and
 * configures the result. The request carries data both ways: paths and addresses in, the area's
 * name, type, attribute and opened flag out.
 */
#include "message/area_base.h"

#include "message/hudson_base.h"
#include "message/jam_base.h"
#include "support/file_access.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr uint8_t kJamArea = 0x80;  // Attribute bit 7
constexpr uint16_t kMaxAreaPosition = 255;

// Reads records until one is the area's; false at the end of the file.
bool ReadAreaRecord(SharedFile& areas, uint16_t area, bool by_area_num, MessageAreaRecord& record) {
  // By position, one seek reaches the record: area 3 starts after 2 records. Area 0 has to be
  // turned away first, since area - 1u would wrap.
  if (!by_area_num) {
    if (area < 1 || area > kMaxAreaPosition) return false;
    return areas.file.Seek(uint64_t{area - 1u} * MessageAreaRecord::kSize) == 0 &&
           areas.file.ReadExact(record.Data(), MessageAreaRecord::kSize) == 0;
  }
  // The scan starts at the current position, so it needs a freshly opened file. With duplicate
  // numbers the first record wins, and a read error ends the scan just as the end of the file
  // does.
  while (areas.file.ReadExact(record.Data(), MessageAreaRecord::kSize) == 0) {
    if (record.AreaNum() == area) return true;
  }
  return false;
}

std::unique_ptr<MessageBase> MakeBase(const AreaBaseRequest& request, const MessageAreaRecord& area) {
  if (area.Attribute() & kJamArea) {
    auto jam = std::make_unique<JamBase>();
    jam->SetPath(area.JamBase());
    return jam;
  }
  // The board is the requested area number itself, whichever way the record was looked up.
  if (request.area_number > kHudsonBoards) return nullptr;
  auto hudson = std::make_unique<HudsonBase>();
  hudson->SetPath(PadNumber(request.area_number, 13) + request.hudson_path);
  return hudson;
}

}  // namespace

AreaLookup FindMessageArea(Door& d, std::string_view system_path, uint16_t area, bool by_area_num,
                           MessageAreaRecord& record) {
  SharedFile areas;
  if (!OpenShared(d, areas, std::string(system_path) + "messages.ra", MessageAreaRecord::kSize,
                  OpenMode::kReadOnly))
    return AreaLookup::kNoAreaFile;
  bool found = ReadAreaRecord(areas, area, by_area_num, record);
  // A failed scan leaves the last record it read in the buffer; clearing keeps the caller from
  // taking it for the area's.
  if (!found) record.Clear();
  return found && !record.Name().empty() ? AreaLookup::kFound : AreaLookup::kNotFound;
}

std::unique_ptr<MessageBase> OpenAreaBase(Door& d, AreaBaseRequest& request) {
  request.opened = false;
  if (request.area_number == 0) return nullptr;
  MessageAreaRecord area;
  if (FindMessageArea(d, request.system_path, request.area_number, request.by_area_num, area) !=
      AreaLookup::kFound)
    return nullptr;
  request.area_name = area.Name();
  request.area_attribute = area.Attribute();
  request.area_type = area.Typ();

  std::unique_ptr<MessageBase> base = MakeBase(request, area);
  if (!base || !base->Open(d)) return nullptr;
  // Nothing is written without the lock: a base that cannot be locked now is not taken. The
  // lock is not held while the caller writes, or other nodes would wait for minutes.
  if (base->Lock(d) != 0) {
    base->Close();
    return nullptr;
  }
  base->Unlock(d);
  request.opened = true;
  // An index outside the address table falls back to the first address.
  uint8_t aka = area.AkaAddress() < kAddressCount ? area.AkaAddress() : 0;
  base->SetOrigin(request.program_id, request.addresses[aka]);
  if (area.Typ() == kNetMail) {
    base->SetMailKind(kNetMail);
    base->SetOrigAddress(request.addresses[0]);
    base->SetDestAddress(request.addresses[0]);
  } else {
    base->SetMailKind(kLocalMail);
  }
  return base;
}

}  // namespace veluna
