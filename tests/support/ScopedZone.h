// The process's time zone (TZ) for one scope; the old value is put back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

class TScopedZone {
 public:
  explicit TScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TScopedZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TScopedZone(const TScopedZone&) = delete;
  TScopedZone& operator=(const TScopedZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace testsupport
