// A table indexed by object number whose memory follows the rows a file really holds.
//
// Object numbers may go up to limits::kMaxObjectNumber (ISO 32000-1, Annex C), and sparse
// numbering is legal: a small file may name object 8,000,000. Numbers below a dense bound (set
// from the file's size) live in a vector, as writers number densely; higher ones sit in an
// ordered map, one node per row the file lists, so a hostile "8000000 1" subsection header
// costs one row, not a table of megabytes.
//
// Reading an absent row gives a default row and stores nothing; writing goes through Row().
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/Limits.h"

namespace vellumor {

template <typename T>
class TObjectNumberTable {
 public:
  // Numbers below this go to the dense part.
  void SetDenseLimit(int64_t limit) { denseLimit_ = limit < 0 ? 0 : static_cast<size_t>(limit); }

  // One past the highest number the table covers.
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Makes the table cover numbers below n; false when n passes the largest object number.
  bool Grow(int64_t n) {
    if (n <= static_cast<int64_t>(size_)) return true;
    if (n > int64_t{limits::kMaxObjectNumber} + 1) {
      limits::Tripped("MaxObjectNumber");
      return false;
    }
    size_ = static_cast<size_t>(n);
    const size_t dense = size_ < denseLimit_ ? size_ : denseLimit_;
    if (dense > dense_.size()) dense_.resize(dense);
    return true;
  }

  void clear() {
    dense_.clear();
    dense_.shrink_to_fit();
    sparse_.clear();
    size_ = 0;
  }

  // The row of number n (< size()), or a default row when none is stored.
  const T& operator[](size_t n) const {
    if (n < dense_.size()) [[likely]] return dense_[n];
    return SparseAt(n);
  }

  // The row of number n (< size()) to write; a sparse row is stored from now on.
  T& Row(size_t n) {
    if (n < dense_.size()) [[likely]] return dense_[n];
    return sparse_[n];
  }

  // Calls f(number, row) for every stored row in number order: all dense rows, then the sparse
  // rows the file listed. Rows never stored are default rows, which loops over the table skip.
  template <typename F>
  void ForEachStored(F&& f) {
    for (size_t n = 0; n < dense_.size(); ++n) f(n, dense_[n]);
    for (auto& [n, row] : sparse_) f(n, row);
  }
  template <typename F>
  void ForEachStored(F&& f) const {
    for (size_t n = 0; n < dense_.size(); ++n) f(n, dense_[n]);
    for (const auto& [n, row] : sparse_) f(n, row);
  }

  // The first number from n on that may hold a stored row (size() when none does): loops over
  // the table step with it, so a sparse table is walked by its rows, not its numbers.
  size_t NextStored(size_t n) const {
    if (n < dense_.size()) return n;
    auto it = sparse_.lower_bound(n);
    return it == sparse_.end() ? size_ : it->first;
  }

  // Rows held outside the dense part (for tests and memory figures).
  size_t SparseCount() const { return sparse_.size(); }

 private:
  // Kept out of line so the dense path of operator[] stays small enough to inline everywhere.
  [[gnu::noinline]] const T& SparseAt(size_t n) const {
    auto it = sparse_.find(n);
    return it == sparse_.end() ? empty_ : it->second;
  }

  std::vector<T> dense_;
  std::map<size_t, T> sparse_;
  size_t size_ = 0;
  size_t denseLimit_ = static_cast<size_t>(limits::kSmallFileObjectNumbers) + 1;
  static inline const T empty_{};
};

}  // namespace vellumor
