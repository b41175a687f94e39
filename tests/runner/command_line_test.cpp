// The parameter text: redirections taken off its end, and its words.
#include "runner/command_line.h"

#include <gtest/gtest.h>

namespace veluna {
namespace {

// The defaults let a refused text be listed with just false; its other fields are not looked at.
struct RedirectCase {
  const char* text;
  bool valid;
  const char* parameters = "";  // what is left for the program
  const char* input = "";
  const char* output = "";
  bool output_append = false;
  const char* error = "";
  bool error_append = false;
};

class SplitRedirectionsTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(SplitRedirectionsTest, Splits) {
  const RedirectCase& c = GetParam();
  // SplitRedirections shortens this string in place, so it needs a copy of the text.
  std::string parameters = c.text;
  Redirections r;
  ASSERT_EQ(SplitRedirections(parameters, r), c.valid) << c.text;
  if (!c.valid) return;
  EXPECT_EQ(parameters, c.parameters);
  EXPECT_EQ(r.input.path, c.input);
  EXPECT_EQ(r.output.path, c.output);
  EXPECT_EQ(r.output.append, c.output_append);
  EXPECT_EQ(r.error.path, c.error);
  EXPECT_EQ(r.error.append, c.error_append);
}

// Blanks before the first operator stay with the parameters: "a b >out.txt" leaves "a b " with its
// last blank. The operator >& names the error file and >>& appends to it. Input and output may
// come in either order, but naming one of them twice is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitRedirectionsTest,
    ::testing::Values(
        RedirectCase{"a b", true, "a b", "", "", false, "", false},
        RedirectCase{"a b >out.txt", true, "a b ", "", "out.txt", false, "", false},
        RedirectCase{"a>>log", true, "a", "", "log", true, "", false},
        RedirectCase{"a < in.txt > out.txt", true, "a ", "in.txt", "out.txt", false, "", false},
        RedirectCase{"a >in.txt <x", true, "a ", "x", "in.txt", false, "", false},
        RedirectCase{"a >&err.txt", true, "a ", "", "", false, "err.txt", false},
        RedirectCase{"a >>& err.txt >out", true, "a ", "", "out", false, "err.txt", true},
        RedirectCase{"a >\tC:\\LOGS\\OUT.TXT", true, "a ", "", "C:\\LOGS\\OUT.TXT", false, "", false},
        RedirectCase{"a >/tmp/x/out", true, "a ", "", "/tmp/x/out", false, "", false},
        RedirectCase{">out", true, "", "", "out", false, "", false},
        // A stream named twice, an operator without a name, text after the redirections.
        RedirectCase{"a >one >two", false},
        RedirectCase{"a <one <two", false},
        RedirectCase{"a >", false},
        RedirectCase{"a > <in", false},
        RedirectCase{"a >out b", false},
        RedirectCase{"a >out;b", false}));

// A run of blanks and tabs separates words once, and blanks at either end give no empty words.
TEST(SplitAtBlanksTest, WordsBetweenBlanksAndTabs) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitAtBlanks(""), Words{});
  EXPECT_EQ(SplitAtBlanks("   "), Words{});
  // The extra parentheses keep the macro from taking the commas inside the braces as its own.
  EXPECT_EQ(SplitAtBlanks(" one  two\tthree "), (Words{"one", "two", "three"}));
  // Shell syntax is nothing but text here.
  EXPECT_EQ(SplitAtBlanks("$(id) `id` 'a b' ;x"), (Words{"$(id)", "`id`", "'a", "b'", ";x"}));
}

}  // namespace
}  // namespace veluna
