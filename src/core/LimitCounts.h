// How often each named limit of Limits.h tripped while one document was read, so a corpus run
// shows which real files reach a cap. A reader that hits a limit calls limits::Tripped with the
// limit's name (without its k); the count goes to the counter installed on that thread by a
// TLimitCountScope. Threads that decode for a document (DecodeAhead) carry its counter along;
// without a counter nothing is counted.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "core/Limits.h"

namespace vellumor {

class TLimitCounts {
 public:
  void Count(std::string_view name);
  bool Empty() const;
  int64_t Of(std::string_view name) const;
  // {"MaxObjectNumber":1,...} in name order; "{}" when nothing tripped.
  std::string Json() const;
  // json (one object, ending in '}') with ,"limits":{...} added before its end; unchanged when
  // nothing tripped.
  std::string AddTo(std::string json) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int64_t, std::less<>> counts_;
};

// The counter of this thread, or null.
TLimitCounts* CurrentLimitCounts();

// Installs counts as this thread's counter for its lifetime; the one before comes back after.
class TLimitCountScope {
 public:
  explicit TLimitCountScope(TLimitCounts* counts);
  ~TLimitCountScope();
  TLimitCountScope(const TLimitCountScope&) = delete;
  TLimitCountScope& operator=(const TLimitCountScope&) = delete;

 private:
  TLimitCounts* previous_;
};

}  // namespace vellumor
