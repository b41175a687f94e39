// The process's environment, and the tests' map of variables.
#include "platform/environment.h"

#include <cstdlib>
#include <strings.h>

// Lookup takes two steps: Get asks the subclass's GetExact for the name as spelled, and only when
// that finds nothing scans the copy from All() without regard to case.
extern char** environ;

namespace veluna {

namespace {
class ProcessEnvironment : public Environment {
 public:
  void Set(const std::string& name, const std::string& value) override { setenv(name.c_str(), value.c_str(), 1); }
  std::map<std::string, std::string> All() const override {
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text(*entry);
      size_t equals = text.find('=');
      // The split is at the first '=', so A=b=c gives A the value b=c; an entry without one is
      // skipped.
      if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return all;
  }

 protected:
  std::optional<std::string> GetExact(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied, because a later setenv may invalidate the pointer getenv gave.
    return std::string(value);
  }
};
}  // namespace

std::unique_ptr<Environment> MakeProcessEnvironment() { return std::make_unique<ProcessEnvironment>(); }

std::optional<std::string> Environment::Get(const std::string& name) const {
  // A variable set to an empty string still counts as found.
  if (std::optional<std::string> value = GetExact(name)) return value;
  for (const auto& [entry, value] : All()) {
    // The map is in byte order, so with both Path and PATH set, a search for path returns PATH's
    // value.
    if (::strcasecmp(entry.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

std::optional<std::string> MapEnvironment::GetExact(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace veluna
