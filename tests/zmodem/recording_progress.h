/*
 * Stands in for the display during a transfer and keeps what it is told. Names, statuses, frames
 * and positions are appended in order of arrival, whereas the error count holds only the latest
 * value. Sizes, estimates and rate resets are dropped.
 */
#pragma once
// A progress that keeps everything the receiver tells, in order, for tests to read back.
#include <functional>
#include <string>
#include <vector>

#include "zmodem/transfer_progress.h"

namespace veluna::zmodem_test {

struct RecordingProgress : TransferProgress {
  std::vector<std::string> names, statuses;
  std::vector<int> frames;
  std::vector<uint32_t> positions;
  int errors = 0;
  bool line_unavailable = false;
  std::function<void(uint32_t)> on_position;

  void ShowFileName(std::string_view name) override { names.emplace_back(name); }
  void ShowFileSize(uint32_t) override {}
  void ShowEstimate(uint32_t, uint32_t) override {}
  void ShowPosition(uint32_t position) override {
    positions.push_back(position);
    // Called from inside the transfer, after the position is stored, so a test can change
    // conditions midway. An empty function is skipped.
    if (on_position) on_position(position);
  }
  void ResetRate() override {}
  void ShowErrors(int count) override { errors = count; }
  void ShowFrame(int code) override { frames.push_back(code); }
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ShowLineUnavailable(int, uint32_t) override { line_unavailable = true; }

  bool Saw(const std::string& status) const {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
  }
};

}  // namespace veluna::zmodem_test
