/*
 * Turns the raw bytes of a JAM base into plain structs that tests can compare field by field. Read
 * loads the files whole, checks the header block, then follows the index records to headers,
 * subfields and texts. Damage is noted in Base::problems and reading goes on where it can, so a
 * test should check problems as well as messages. NameCrc works the name CRC out independently,
 * for comparison with the stored values.
 */
#pragma once
// A reader of JAM message bases written for the tests from the public JAM format: the header
// block and message headers of the .JHR file, the .JDX index and the .JDT texts. It uses none of
// the door's code.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "message/hudson_reader.h"  // Slurp

namespace veluna::jam_reader {

inline uint32_t Long(const std::string& b, size_t off) {
  // The low half comes first. The cast precedes the shift, so a high half of 0x8000 or more does
  // not end up in the sign bit of an int.
  return static_cast<uint32_t>(hudson_reader::Word(b, off)) |
         static_cast<uint32_t>(hudson_reader::Word(b, off + 2)) << 16;
}

struct Subfield {
  unsigned lo_id = 0, hi_id = 0;
  std::string data;
  bool operator==(const Subfield&) const = default;
};

struct Message {
  uint32_t index_user_crc = 0, header_offset = 0;
  std::string signature;
  unsigned revision = 0, reserved = 0;
  uint32_t subfield_len = 0, times_read = 0, msgid_crc = 0, reply_crc = 0, reply_to = 0,
           reply_1st = 0, reply_next = 0, date_written = 0, date_received = 0,
           date_processed = 0, number = 0, attribute = 0, attribute2 = 0, offset = 0,
           txt_len = 0, password_crc = 0, cost = 0;
  std::vector<Subfield> subfields;
  std::string text;

  // Returns the first match. A missing subfield and an empty one both give an empty string; tests
  // that must tell them apart look at subfields.
  std::string Field(unsigned lo_id) const {
    for (const Subfield& s : subfields)
      if (s.lo_id == lo_id) return s.data;
    return {};
  }
};

struct Base {
  std::string header_block;  // 1024 bytes
  uint32_t date_created = 0, mod_counter = 0, active_msgs = 0, password_crc = 0, base_msg_num = 0;
  // Removed records and those with ranges outside the files are left out, so a position here can
  // differ from the index record number.
  std::vector<Message> messages;  // through the index
  std::vector<std::string> problems;
};

inline Base Read(const std::filesystem::path& base_path) {
  auto file = [&](const char* ext) { return hudson_reader::Slurp(std::filesystem::path(base_path).concat(ext)); };
  Base base;
  std::string jhr = file(".JHR"), jdt = file(".JDT"), jdx = file(".JDX");
  if (jhr.size() < 1024 || jhr.compare(0, 4, std::string("JAM\0", 4)) != 0) {
    base.problems.push_back("no header block");
    return base;
  }
  base.header_block = jhr.substr(0, 1024);
  base.date_created = Long(jhr, 4), base.mod_counter = Long(jhr, 8), base.active_msgs = Long(jhr, 12);
  base.password_crc = Long(jhr, 16), base.base_msg_num = Long(jhr, 20);
  if (jdx.size() % 8 != 0) base.problems.push_back(".JDX ends inside a record");
  for (size_t i = 0; i + 8 <= jdx.size(); i += 8) {
    Message m;
    m.index_user_crc = Long(jdx, i), m.header_offset = Long(jdx, i + 4);
    if (m.header_offset == 0xFFFFFFFF) continue;  // a removed message
    std::string where = "index record " + std::to_string(i / 8) + ": ";
    if (m.header_offset + 76 > jhr.size()) {
      base.problems.push_back(where + "header outside .JHR");
      continue;
    }
    const size_t h = m.header_offset;
    m.signature = jhr.substr(h, 4);
    m.revision = hudson_reader::Word(jhr, h + 4), m.reserved = hudson_reader::Word(jhr, h + 6);
    m.subfield_len = Long(jhr, h + 8), m.times_read = Long(jhr, h + 12), m.msgid_crc = Long(jhr, h + 16);
    m.reply_crc = Long(jhr, h + 20), m.reply_to = Long(jhr, h + 24), m.reply_1st = Long(jhr, h + 28);
    m.reply_next = Long(jhr, h + 32), m.date_written = Long(jhr, h + 36), m.date_received = Long(jhr, h + 40);
    m.date_processed = Long(jhr, h + 44), m.number = Long(jhr, h + 48), m.attribute = Long(jhr, h + 52);
    m.attribute2 = Long(jhr, h + 56), m.offset = Long(jhr, h + 60), m.txt_len = Long(jhr, h + 64);
    m.password_crc = Long(jhr, h + 68), m.cost = Long(jhr, h + 72);
    if (m.signature != std::string("JAM\0", 4)) base.problems.push_back(where + "header without signature");
    // Removed records still use up a number: with a base number of 1, the third record must hold 3
    // even if the second was removed.
    if (m.number != base.base_msg_num + i / 8) base.problems.push_back(where + "header holds another number");
    if (h + 76 + m.subfield_len > jhr.size()) {
      base.problems.push_back(where + "subfields outside .JHR");
      continue;
    }
    for (size_t s = h + 76; s < h + 76 + m.subfield_len;) {
      Subfield f;
      f.lo_id = hudson_reader::Word(jhr, s), f.hi_id = hudson_reader::Word(jhr, s + 2);
      uint32_t len = Long(jhr, s + 4);
      if (s + 8 + len > h + 76 + m.subfield_len) {
        base.problems.push_back(where + "a subfield runs past the header's subfields");
        // Leaves the subfield loop only; the message is still added, with the subfields read so
        // far.
        break;
      }
      f.data = jhr.substr(s + 8, len);
      m.subfields.push_back(f);
      s += 8 + len;
    }
    // Widened to 64 bits because the 32-bit sum could wrap: offset 0xFFFFFFFF with length 2 would
    // pass as 1.
    if (uint64_t{m.offset} + m.txt_len > jdt.size()) {
      base.problems.push_back(where + "text outside .JDT");
      continue;
    }
    m.text = jdt.substr(m.offset, m.txt_len);
    base.messages.push_back(m);
  }
  return base;
}

// The JAM format's name CRC: CRC-32 (reflected 0xEDB88320) from 0xFFFFFFFF, not inverted, over
// the text with A-Z lower-cased. Bit by bit, so it shares nothing with the door's table.
inline uint32_t NameCrc(const std::string& text) {
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    crc ^= c;
    // The low bit becomes a mask: 0 - 1 is all ones and applies the polynomial, 0 - 0 is zero and
    // leaves just the shift.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

}  // namespace veluna::jam_reader
