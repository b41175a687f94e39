#pragma once
// The sysop's transfer window: a framed box over the local screen, drawn from its crunched image,
// with the values of the running transfer. The caller sees nothing of it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "door_context.h"
#include "term/screen_image.h"
#include "zmodem/transfer_progress.h"

namespace veluna {

// Expands a crunched screen image into the screen's cells from a byte offset of video memory.
// Codes: 0-15 foreground, 16-23 background, 24 next row, 25 n: n + 1 blanks, 26 n c: n + 1
// times c, 27 blink toggled, 28-31 nothing, 32-255 a character.
void ExpandCrunched(Door& d, const uint8_t* source, size_t size, size_t offset);

class TransferWindow : public TransferProgress {
 public:
  explicit TransferWindow(Door& d) : d_(d) {}

  // Saves the screen, the cursor and the text attribute and draws the empty window.
  void Open();
  // Puts back what Open saved.
  void Close();

  void ShowFileName(std::string_view name) override;
  void ShowFileSize(uint32_t size) override;
  void ShowEstimate(uint32_t size, uint32_t line_speed) override;
  void ShowPosition(uint32_t position) override;
  void ResetRate() override;
  void ShowErrors(int count) override;
  void ShowFrame(int code) override;
  void ShowStatus(std::string_view text) override;
  void ShowLineUnavailable(int port, uint32_t line_speed) override;
  void Waiting() override { Refresh(false); }

 private:
  void Put(int column, int row, std::string_view text, uint8_t attr);
  void Put(int column, int row, std::string_view text);
  void ShowRate(uint32_t position);
  // The sysop's view follows the screen at most ten times a second, so drawing never holds up
  // the transfer.
  void Refresh(bool now);

  Door& d_;
  ScreenImage saved_{};
  int saved_column_ = 1, saved_row_ = 1;
  uint8_t saved_attr_ = 7;
  uint32_t bytes_per_cell_ = 0;
  std::optional<uint32_t> bar_cells_;  // as the bar is drawn; none before the first position
  size_t size_width_ = 0;
  uint64_t rate_time_cs_ = 0;
  std::optional<uint64_t> rate_reading_cs_;
  uint64_t next_refresh_ms_ = 0;
};

}  // namespace veluna
