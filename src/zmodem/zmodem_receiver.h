#pragma once
// The state of one receiving call: the line's input as it arrived, the header last read, the
// counts and limits, and the buffers. It lives for one call of ZmodemReceive.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "door_context.h"
#include "zmodem/received_file.h"
#include "zmodem/transfer_progress.h"

namespace veluna {

constexpr size_t kZmodemBufferSize = 8192;  // the largest data subpacket taken
constexpr int kDefaultTimeoutTenths = 100;
constexpr int kShortTimeoutTenths = 1;

// How the receiver treats a byte that arrives unescaped inside a subpacket or binary header.
enum class ByteKind : uint8_t { kData, kDropped, kZdle };

struct ZmodemReceiver {
  ZmodemReceiver(Door& door, TransferProgress& shown, std::string target);

  Door& d;
  TransferProgress& progress;
  std::string directory;  // the target directory, ending in a separator

  // Bytes taken from the line and not read yet.
  std::vector<uint8_t> input;
  size_t input_pos = 0, input_end = 0;
  std::array<ByteKind, 256> byte_kind{};
  bool escape_controls = false;  // the sender escapes control characters; bare ones are noise

  bool in_subpacket = false;  // more data is on its way: an empty input is worth a short wait
  bool keyboard_abort = false;
  uint64_t next_key_check_ms = 0;

  uint8_t frame_indicator = 0;  // "A", "B" or "C" of the last header; "C": 32-bit data CRCs
  uint32_t header_position = 0;  // P0..P3 of the last header, as a position
  uint8_t header_flags = 0;      // P3 of the last header, as ZF0
  std::array<uint8_t, 4> transmit{};  // P0..P3 of the next header sent
  int errors = 0;
  // The sender was interrupted for data it should not have sent, at this time: until its next
  // header, what arrives is the rest of that data.
  bool discarding = false;
  uint64_t discarding_since_ms = 0;
  int header_to_send = 0;  // while waiting for a file: ZRINIT, or ZSKIP once after a skip
  uint32_t garbage_limit = 0;
  uint32_t line_speed = 0;

  std::string attention;  // what the sender wants to see before it is interrupted
  std::vector<uint8_t> data;  // the file information and every data subpacket
  size_t data_count = 0;      // bytes of the last subpacket read into data
  ReceivedFile file;
};

// The ESCCTL setting decides which bytes are dropped.
void SetEscapeControls(ZmodemReceiver& z, bool on);
void SetTransmitPosition(ZmodemReceiver& z, uint32_t position);
void SetTransmitFlags(ZmodemReceiver& z, uint8_t zf0);

}  // namespace veluna
