#pragma once
// Output channel, expander, interpreter and input-field state.
namespace veluna {

struct TermState {
};

}  // namespace veluna
