// Regular expressions for the tests (ECMAScript grammar, as std::regex). <regex> takes 10 to 17 s
// to compile in each object that instantiates it: it is compiled once, in TextPattern.cpp, and
// the tests see only this header.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One match: group 0 is the whole match, a group that took no part reads as "".
class PatternMatch {
 public:
  struct Group {
    std::string text;
    bool matched = false;
    size_t position = 0;  // offset in the searched text
  };
  explicit PatternMatch(std::vector<Group> groups) : groups_(std::move(groups)) {}
  const std::string& operator[](size_t k) const { return groups_.at(k).text; }
  bool matched(size_t k) const { return groups_.at(k).matched; }
  size_t position(size_t k = 0) const { return groups_.at(k).position; }
  size_t end(size_t k = 0) const { return groups_.at(k).position + groups_.at(k).text.size(); }
  size_t size() const { return groups_.size(); }

 private:
  std::vector<Group> groups_;
};

class TextPattern {
 public:
  // Throws std::regex_error on a malformed expression, as std::regex does.
  explicit TextPattern(const std::string& expression);
  ~TextPattern();
  TextPattern(TextPattern&&) noexcept;
  TextPattern& operator=(TextPattern&&) noexcept;

  bool FoundIn(const std::string& text) const;                          // std::regex_search
  std::optional<PatternMatch> Search(const std::string& text) const;    // the first match
  std::optional<PatternMatch> FullMatch(const std::string& text) const; // std::regex_match
  std::vector<PatternMatch> All(const std::string& text) const;         // every match, in order
  // std::regex_replace: every match replaced by format ($1, $& and $$ as there).
  std::string Replace(const std::string& text, const std::string& format) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// One-off forms of the above.
inline bool RegexFound(const std::string& text, const std::string& expression) {
  return TextPattern(expression).FoundIn(text);
}
inline std::optional<PatternMatch> RegexSearch(const std::string& text, const std::string& expression) {
  return TextPattern(expression).Search(text);
}
inline std::string RegexReplace(const std::string& text, const std::string& expression, const std::string& format) {
  return TextPattern(expression).Replace(text, format);
}

}  // namespace testsupport
