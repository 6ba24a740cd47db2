// The one object of the tests that compiles <regex> (see TextPattern.h).
#include "support/TextPattern.h"

#include <regex>

namespace testsupport {

// Completed only here, so std::regex stays out of the header and its users hold just a pointer.
struct TextPattern::Compiled {
  std::regex re;
};

namespace {

// Copies each group's text, because an smatch only holds iterators into the searched string; the
// result may outlive it. For "(a)|b" on "xb", group 0 is "b" at 1 and group 1 is unmatched, with
// "" and 0.
PatternMatch Groups(const std::smatch& m) {
  std::vector<PatternMatch::Group> groups;
  groups.reserve(m.size());
  for (size_t k = 0; k < m.size(); ++k) {
    const auto& sub = m[k];
    groups.push_back({sub.str(), sub.matched, sub.matched ? static_cast<size_t>(m.position(k)) : 0});
  }
  return PatternMatch(std::move(groups));
}

}  // namespace

TextPattern::TextPattern(const std::string& expression) : compiled_(new Compiled{std::regex(expression)}) {}
// Defaulted here because unique_ptr needs the complete Compiled to delete it.
TextPattern::~TextPattern() = default;
// The moved-from object has a null compiled_ and must not search until it is assigned again.
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

bool TextPattern::FoundIn(const std::string& text) const { return std::regex_search(text, compiled_->re); }

std::optional<PatternMatch> TextPattern::Search(const std::string& text) const {
  std::smatch m;
  if (!std::regex_search(text, m, compiled_->re)) return std::nullopt;
  return Groups(m);
}

std::optional<PatternMatch> TextPattern::FullMatch(const std::string& text) const {
  std::smatch m;
  if (!std::regex_match(text, m, compiled_->re)) return std::nullopt;
  return Groups(m);
}

std::vector<PatternMatch> TextPattern::All(const std::string& text) const {
  std::vector<PatternMatch> all;
  // A default-constructed iterator marks the end. Positions count from the start of text, not from
  // the previous match: "a" in "banana" gives 1, 3 and 5.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), compiled_->re); it != std::sregex_iterator(); ++it)
    all.push_back(Groups(*it));
  return all;
}

std::string TextPattern::Replace(const std::string& text, const std::string& format) const {
  return std::regex_replace(text, compiled_->re, format);
}

}  // namespace testsupport
