// The process's environment, and the tests' map of variables.
#include "platform/environment.h"

#include <cstdlib>

extern char** environ;

namespace veluna {

namespace {
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
  void Set(const std::string& name, const std::string& value) override { setenv(name.c_str(), value.c_str(), 1); }
  std::map<std::string, std::string> All() const override {
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text(*entry);
      size_t equals = text.find('=');
      if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return all;
  }
};
}  // namespace

std::unique_ptr<Environment> MakeProcessEnvironment() { return std::make_unique<ProcessEnvironment>(); }

std::optional<std::string> MapEnvironment::Get(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace veluna
