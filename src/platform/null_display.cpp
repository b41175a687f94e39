// The headless display: the screen exists, nobody looks at it.
#include "platform/display.h"

namespace veluna {

namespace {
class NullDisplay : public Display {
 public:
  void Refresh(const Screen&) override {}
};
}  // namespace

std::unique_ptr<Display> MakeNullDisplay() { return std::make_unique<NullDisplay>(); }

}  // namespace veluna
