#pragma once
// A reader of Hudson message bases written for the tests from the published record layouts
// alone: MSGINFO.BBS (406 bytes), MSGIDX.BBS (3), MSGTOIDX.BBS (36), MSGHDR.BBS (187) and
// MSGTXT.BBS (256-byte blocks). It uses none of the door's code, so it can tell whether what
// the door wrote is what another program of the BBS would find.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace veluna::hudson_reader {

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline unsigned Word(const std::string& b, size_t off) {
  return static_cast<uint8_t>(b[off]) | static_cast<uint8_t>(b[off + 1]) << 8;
}

// A Pascal string[max] at off.
inline std::string Str(const std::string& b, size_t off, size_t max) {
  size_t len = std::min<size_t>(static_cast<uint8_t>(b[off]), max);
  return b.substr(off + 1, len);
}

struct Message {
  unsigned msg_num = 0, board = 0;
  std::string index_to;  // MSGTOIDX.BBS
  unsigned prev_reply = 0, next_reply = 0, times_read = 0, start_block = 0, num_blocks = 0;
  unsigned dest_net = 0, dest_node = 0, orig_net = 0, orig_node = 0, dest_zone = 0, orig_zone = 0;
  unsigned cost = 0, msg_attr = 0, net_attr = 0, header_board = 0;
  std::string post_time, post_date, who_to, who_from, subject;
  std::string text;                 // the blocks' characters joined
  std::vector<unsigned> block_lengths;
  std::string header_bytes;         // the 187 bytes as stored
};

struct Base {
  unsigned low_msg = 0, high_msg = 0, total_msgs = 0;
  std::vector<unsigned> on_board;  // 200 counters, board 1 first
  size_t index_records = 0, to_index_records = 0, header_records = 0, text_blocks = 0;
  std::string info_bytes;
  std::vector<Message> messages;   // through MSGIDX.BBS, deleted entries left out
  std::vector<std::string> problems;  // what another program would stumble over
};

// Reads the base the way a message reader does: through the index, each entry's header at the
// same position, its text from the header's blocks.
inline Base Read(const std::filesystem::path& dir) {
  Base base;
  std::string info = Slurp(dir / "MSGINFO.BBS"), idx = Slurp(dir / "MSGIDX.BBS"),
              to_idx = Slurp(dir / "MSGTOIDX.BBS"), hdr = Slurp(dir / "MSGHDR.BBS"),
              txt = Slurp(dir / "MSGTXT.BBS");
  if (info.size() < 406) {
    base.problems.push_back("MSGINFO.BBS shorter than its record");
    return base;
  }
  base.info_bytes = info.substr(0, 406);
  base.low_msg = Word(info, 0), base.high_msg = Word(info, 2), base.total_msgs = Word(info, 4);
  for (int b = 0; b < 200; ++b) base.on_board.push_back(Word(info, 6 + 2 * b));
  for (auto [name, size, record] : {std::tuple{"MSGIDX.BBS", idx.size(), size_t{3}},
                                    std::tuple{"MSGTOIDX.BBS", to_idx.size(), size_t{36}},
                                    std::tuple{"MSGHDR.BBS", hdr.size(), size_t{187}},
                                    std::tuple{"MSGTXT.BBS", txt.size(), size_t{256}}}) {
    if (size % record != 0) base.problems.push_back(std::string(name) + " ends inside a record");
  }
  base.index_records = idx.size() / 3, base.to_index_records = to_idx.size() / 36;
  base.header_records = hdr.size() / 187, base.text_blocks = txt.size() / 256;

  for (size_t i = 0; i < base.index_records; ++i) {
    Message m;
    m.msg_num = Word(idx, 3 * i);
    m.board = static_cast<uint8_t>(idx[3 * i + 2]);
    if (m.msg_num == 0xFFFF) continue;  // deleted
    std::string where = "message " + std::to_string(m.msg_num) + ": ";
    if (i >= base.header_records || i >= base.to_index_records) {
      base.problems.push_back(where + "index entry without header or recipient record");
      continue;
    }
    m.index_to = Str(to_idx, 36 * i, 35);
    std::string h = hdr.substr(187 * i, 187);
    m.header_bytes = h;
    unsigned header_num = Word(h, 0);
    m.prev_reply = Word(h, 2), m.next_reply = Word(h, 4), m.times_read = Word(h, 6);
    m.start_block = Word(h, 8), m.num_blocks = Word(h, 10);
    m.dest_net = Word(h, 12), m.dest_node = Word(h, 14), m.orig_net = Word(h, 16), m.orig_node = Word(h, 18);
    m.dest_zone = static_cast<uint8_t>(h[20]), m.orig_zone = static_cast<uint8_t>(h[21]);
    m.cost = Word(h, 22);
    m.msg_attr = static_cast<uint8_t>(h[24]), m.net_attr = static_cast<uint8_t>(h[25]);
    m.header_board = static_cast<uint8_t>(h[26]);
    m.post_time = Str(h, 27, 5), m.post_date = Str(h, 33, 8);
    m.who_to = Str(h, 42, 35), m.who_from = Str(h, 78, 35), m.subject = Str(h, 114, 72);
    if (header_num != m.msg_num) base.problems.push_back(where + "header holds another number");
    if (m.header_board != m.board) base.problems.push_back(where + "header holds another board");
    if (m.index_to != m.who_to) base.problems.push_back(where + "recipient index disagrees");
    if (m.num_blocks == 0 || m.start_block + m.num_blocks > base.text_blocks) {
      base.problems.push_back(where + "text blocks outside MSGTXT.BBS");
      continue;
    }
    for (unsigned k = 0; k < m.num_blocks; ++k) {
      size_t off = 256 * (m.start_block + k);
      unsigned len = static_cast<uint8_t>(txt[off]);
      m.block_lengths.push_back(len);
      if (k + 1 < m.num_blocks && len != 255) base.problems.push_back(where + "a short block before the last");
      m.text += txt.substr(off + 1, len);
    }
    base.messages.push_back(m);
  }
  return base;
}

}  // namespace veluna::hudson_reader
