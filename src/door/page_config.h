#pragma once
// The values of the door's configuration file.
namespace veluna {

struct PageConfig {
};

}  // namespace veluna
