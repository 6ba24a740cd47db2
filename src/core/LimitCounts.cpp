/*
 * Tallies limit trips by name: Tripped passes each one to the counter the innermost scope
 * installed on its thread, and a mutex lets several threads share one counter.
 */
#include "core/LimitCounts.h"

namespace vellumor {

namespace {
thread_local TLimitCounts* current = nullptr;
}

void TLimitCounts::Count(std::string_view name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(name);
  // A string is built only for a name's first trip; std::less<> lets find compare the view
  // directly.
  if (it == counts_.end()) it = counts_.emplace(std::string(name), 0).first;
  ++it->second;
}

bool TLimitCounts::Empty() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return counts_.empty();
}

int64_t TLimitCounts::Of(std::string_view name) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

std::string TLimitCounts::Json() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string s = "{";
  for (const auto& [name, n] : counts_) {
    // Names are identifiers of Limits.h: nothing to escape.
    if (s.size() > 1) s += ',';
    s += '"' + name + "\":" + std::to_string(n);
  }
  return s + '}';
}

std::string TLimitCounts::AddTo(std::string json) const {
  // Empty and Json each lock the mutex, which is not recursive, so it must not be held here.
  if (Empty() || json.empty() || json.back() != '}') return json;
  json.insert(json.size() - 1, ",\"limits\":" + Json());
  return json;
}

TLimitCounts* CurrentLimitCounts() { return current; }

TLimitCountScope::TLimitCountScope(TLimitCounts* counts) : previous_(current) { current = counts; }

// Nested scopes must end in reverse order on their own thread, or the wrong counter comes back.
TLimitCountScope::~TLimitCountScope() { current = previous_; }

void limits::Tripped(std::string_view name) {
  if (current) current->Count(name);
}

}  // namespace vellumor
