#pragma once
// A message area of MESSAGES.RA and the base that holds it: the area's record found, and the
// Hudson or JAM base created, opened and checked for writing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "message/message_base.h"
#include "session/records.h"

namespace veluna {

struct Door;

enum class AreaLookup { kFound, kNotFound, kNoAreaFile };

// The area's record of system_path + "messages.ra": the record whose AreaNum is the area when
// by_area_num is set (newer BBS versions), else the area-th record, counted from 1 up to 255.
// kNotFound also for a record with an empty name.
AreaLookup FindMessageArea(Door& d, std::string_view system_path, uint16_t area, bool by_area_num,
                           MessageAreaRecord& record);

struct AreaBaseRequest {
  std::string system_path;  // with trailing backslash: MESSAGES.RA
  std::string hudson_path;  // with trailing backslash: the Hudson base
  AddressTable addresses{};
  uint16_t area_number = 0;  // 0: none
  bool by_area_num = false;  // as FindMessageArea
  std::string program_id;    // at most 40 characters
  // Filled from the area's record.
  std::string area_name;
  uint8_t area_type = 0;
  uint8_t area_attribute = 0;
  bool opened = false;  // the base is open and could be locked
};

// Creates and opens the area's base, checks with Lock that it can be written (and unlocks at
// once: Save locks again), sets the origin and the mail kind. Null (opened false) when there is
// no such area, a Hudson area above 200, or the base cannot be opened or locked.
std::unique_ptr<MessageBase> OpenAreaBase(Door& d, AreaBaseRequest& request);

}  // namespace veluna
