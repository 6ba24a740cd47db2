// A window of the main window that is made the first time anything reaches it. The field reads
// like the pointer it stands for (->, conversion to T*), so callers do not know whether the
// window exists yet; start-up then pays only for the windows it touches.
#pragma once

#include <functional>
#include <utility>

namespace vellumor {

template <class T>
class TOnDemand {
 public:
  // maker returns the new window; it runs at most once, at the first use.
  void SetMaker(std::function<T*()> maker) { maker_ = std::move(maker); }
  bool Made() const { return window_ != nullptr; }
  T* get() const {
    if (!window_ && maker_) window_ = std::exchange(maker_, {})();
    return window_;
  }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }  // NOLINT(google-explicit-constructor): stands for the pointer

 private:
  mutable T* window_ = nullptr;
  mutable std::function<T*()> maker_;
};

}  // namespace vellumor
