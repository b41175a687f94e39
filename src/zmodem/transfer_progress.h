#pragma once
// What the receiver tells the sysop while a transfer runs. The transfer window shows it; tests
// record it.
#include <cstdint>
#include <string_view>

namespace veluna {

class TransferProgress {
 public:
  virtual ~TransferProgress() = default;
  virtual void ShowFileName(std::string_view name) = 0;
  // Sizes and positions are the protocol's 32-bit values.
  virtual void ShowFileSize(uint32_t size) = 0;
  virtual void ShowEstimate(uint32_t size, uint32_t line_speed) = 0;
  virtual void ShowPosition(uint32_t position) = 0;
  virtual void ResetRate() = 0;  // a new file: the rate is counted from here
  virtual void ShowErrors(int count) = 0;
  virtual void ShowFrame(int code) = 0;  // a frame type or a read's code
  virtual void ShowStatus(std::string_view text) = 0;
  // The caller's line cannot be opened on this port at this speed.
  virtual void ShowLineUnavailable(int port, uint32_t line_speed) = 0;
  // The receiver waits for the line: a view refreshed at intervals catches up here.
  virtual void Waiting() {}
};

}  // namespace veluna
