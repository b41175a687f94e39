#pragma once
// Environment lookup: the process's environment, or a map in tests.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace veluna {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of a name in its own spelling, else of one that differs only in letter case (a DOS
  // environment knew no case); nothing when neither is set.
  std::optional<std::string> Get(const std::string& name) const;
  virtual void Set(const std::string& name, const std::string& value) = 0;
  // NAME=VALUE entries, for a child program.
  virtual std::map<std::string, std::string> All() const = 0;

 protected:
  virtual std::optional<std::string> GetExact(const std::string& name) const = 0;
};

std::unique_ptr<Environment> MakeProcessEnvironment();

class MapEnvironment : public Environment {
 public:
  void Set(const std::string& name, const std::string& value) override { vars_[name] = value; }
  std::map<std::string, std::string> All() const override { return vars_; }

 protected:
  std::optional<std::string> GetExact(const std::string& name) const override;

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace veluna
