#pragma once
// Copies of the local screen (80 x 50 cells of character and attribute) and the repaints that
// bring the caller's terminal and the local screen back to such a copy.
#include <array>
#include <cstdint>

namespace veluna {

struct Door;

constexpr int kScreenImageSize = 8000;
// Row r, column c (1-based) at (r - 1) * 160 + (c - 1) * 2: character, then attribute.
using ScreenImage = std::array<uint8_t, kScreenImageSize>;

// Keeps the cursor and the cached colour for RepaintAll, copies the screen's cells.
void SaveScreen(Door& d, ScreenImage& image);
// Copies the screen's cells only (the state for RepaintAll stays).
void CopyScreen(Door& d, ScreenImage& image);
// Puts an image's cells back on the local screen only; the caller's terminal is not touched.
void RestoreLocalScreen(Door& d, const ScreenImage& image);
// Clears both screens and redraws the image, compressed for the caller's emulation; then the
// colour and cursor of the last SaveScreen are restored.
void RepaintAll(Door& d, const ScreenImage& image);
// Redraws only the cells that differ between the two images.
void RepaintChanges(Door& d, const ScreenImage& old_image, const ScreenImage& new_image);

}  // namespace veluna
