/*
 * Turns a program's parameter text into stream redirections and words by moving an index over it.
 * SplitRedirections cuts the text at the first "<" or ">" and parses the tail, one operator and
 * one file name per round; SplitAtBlanks makes words of what it is given. Quotes do not group
 * words: a blank inside them still splits.
 */
#include "runner/command_line.h"

namespace veluna {

bool IsNameSeparator(char c) {
  switch (c) {
    case ';': case ',': case '=': case '+': case '"': case '[': case ']': case '|':
    case '<': case '>': case ' ': case '\t':
      return true;
    default:
      return false;
  }
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The stream the redirection operator at text[i] names (null when there is none there), with i
// moved past the operator and `append` telling ">>".
StreamRedirect* Operator(std::string_view text, size_t& i, Redirections& r, bool& append) {
  append = false;
  if (text[i] == '<') {
    ++i;
    return &r.input;
  }
  if (text[i] != '>') return nullptr;
  ++i;
  append = i < text.size() && text[i] == '>';
  if (append) ++i;
  // For ">>&log" the second ">" has already set append, and the "&" then picks the error stream;
  // "&" is looked for only after ">".
  bool error = i < text.size() && text[i] == '&';
  if (error) ++i;
  return error ? &r.error : &r.output;
}

}  // namespace

bool SplitRedirections(std::string& parameters, Redirections& redirections) {
  size_t start = parameters.find_first_of("<>");
  if (start == std::string::npos) return true;
  std::string text = parameters.substr(start);
  parameters.erase(start);
  for (size_t i = 0; i < text.size(); i = SkipBlanks(text, i)) {
    bool append = false;
    StreamRedirect* stream = Operator(text, i, redirections, append);
    // A path already filled means the stream was named before. Text after a name that is no
    // operator fails too: "<in more" stops at the "m".
    if (stream == nullptr || !stream->path.empty()) return false;
    i = SkipBlanks(text, i);
    size_t end = i;
    while (end < text.size() && !IsNameSeparator(text[end])) ++end;
    if (end == i) return false;
    stream->path = text.substr(i, end - i);
    stream->append = append;
    i = end;
  }
  return true;
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  for (size_t i = SkipBlanks(text, 0); i < text.size(); i = SkipBlanks(text, i)) {
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    words.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

}  // namespace veluna
