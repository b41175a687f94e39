/*
 * Checks that environment names are found in any letter case, both in a plain map and in the
 * environment of the process. The map cases run from a table, each on a fresh map, while the
 * process test works on variables that outlive it and so clears them before and after.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace veluna {
namespace {

struct LookupCase {
  // Set in this order, so the exact spelling in the PATH case comes second and cannot win by being
  // first.
  std::vector<std::pair<std::string, std::string>> set;
  const char* name;
  std::optional<std::string> value;
};

const LookupCase kLookups[] = {
    {{{"RA", "/srv/bbs"}}, "RA", "/srv/bbs"},
    {{{"ra", "/srv/bbs"}}, "RA", "/srv/bbs"},                     // any letter case
    {{{"ComSpec", "/bin/sh"}}, "COMSPEC", "/bin/sh"},
    {{{"Path", "/a"}, {"PATH", "/b"}}, "PATH", "/b"},             // the own spelling first
    {{{"RAX", "1"}, {"R", "2"}}, "RA", std::nullopt},             // whole names only
    {{}, "TMP", std::nullopt},
    {{{"TEMP", ""}}, "temp", ""},                                 // set but empty is set
};

TEST(EnvironmentTest, MapLookupIgnoresLetterCase) {
  for (const LookupCase& c : kLookups) {
    MapEnvironment env;
    for (const auto& [name, value] : c.set) env.Set(name, value);
    EXPECT_EQ(env.Get(c.name), c.value) << c.name;
  }
}

TEST(EnvironmentTest, ProcessLookupIgnoresLetterCase) {
  const char* names[] = {"VeLuNa_T1", "VELUNA_T1", "veluna_t2"};
  for (const char* name : names) unsetenv(name);
  auto env = MakeProcessEnvironment();
  env->Set("VeLuNa_T1", "mixed");
  env->Set("veluna_t2", "small");
  EXPECT_EQ(env->Get("VELUNA_T1"), "mixed");
  EXPECT_EQ(env->Get("VELUNA_T2"), "small");
  env->Set("VELUNA_T1", "capitals");
  // The mixed spelling was set earlier, so this fails if Get still finds the old value.
  EXPECT_EQ(env->Get("VELUNA_T1"), "capitals");
  EXPECT_EQ(env->Get("VELUNA_T3"), std::nullopt);
  for (const char* name : names) unsetenv(name);
}

}  // namespace
}  // namespace veluna
