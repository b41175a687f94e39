#pragma once
// Display files: the variant of a base name that suits the caller's terminal (ASC, ANS, AVT, PCB,
// RIP), sent in blocks of 80 bytes through OutText, stoppable and pausable by keys.
#include <cstdint>
#include <string_view>

#include "term/char_set.h"

namespace veluna {

struct Door;

// Returns the upper-cased stop key that ended the display, or 0 (shown to its end, not opened,
// empty base name). Both sets empty: no key is read at all.
uint8_t DisplayFile(Door& d, std::string_view base_name, const CharSet& stop_keys = {},
                    const CharSet& pause_keys = {});

// Held while a display file, a prompt file or a language prompt is shown. Shown from inside each
// other they go kMaxShowDepth deep; one beyond is not shown, so a file that shows itself, or two
// that show each other, end. A text that shows itself several times over would still multiply
// its work at every level, so one outermost show holds at most kMaxShowsInOne shows inside it.
constexpr uint8_t kMaxShowDepth = 8;
constexpr uint16_t kMaxShowsInOne = 1024;
class NestedShow {
 public:
  explicit NestedShow(Door& d);
  ~NestedShow();
  NestedShow(const NestedShow&) = delete;
  NestedShow& operator=(const NestedShow&) = delete;
  bool Allowed() const;

 private:
  Door& d_;
};

}  // namespace veluna
