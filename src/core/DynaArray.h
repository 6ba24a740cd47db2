// Growable record arrays: every list of the program is one of these.
//
// A list owns its records and knows one pointer variable of its owner (apage, atext, adir ...)
// that every positioning call sets to the current record, so code reads "the current page"
// through that field. Iteration is First() followed by a loop on WhileNext().
//
// Storage always holds a whole number of growth steps (100 records, 6 for the quick variant);
// past 16 steps a block grows by half and shrinks only below half use;
// new records are value-initialised ("zero-filled"). Records may hold owning C++ members; they
// are constructed and destroyed in place and moved when the block grows or shrinks, so an
// element address stays valid only until the next call that changes the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "core/LargeBlocks.h"

namespace vellumor {

// Shown when the allocator refuses a block. The application installs a handler that shows a
// message box; without one the text goes to standard error.
using AllocFailureHandler = void (*)(const std::string& text);
void SetAllocFailureHandler(AllocFailureHandler handler);
void ReportAllocFailure(int place, std::size_t bytes);

// The sanitizer build checks every index and GetObject against the count: an index past the
// end is a fault in the program, reported with both numbers before it aborts.
[[noreturn]] void DynaArrayIndexFault(uint32_t index, uint32_t count);
#ifdef VELLUMOR_BOUNDS_CHECKS
#define VELLUMOR_CHECK_INDEX(index, count) \
  do {                                      \
    if ((index) >= (count)) ::vellumor::DynaArrayIndexFault((index), (count)); \
  } while (0)
#else
#define VELLUMOR_CHECK_INDEX(index, count) ((void)0)
#endif

template <typename T, uint32_t Step, int FirstBlockErrorNo>
class TDynaArrayBase {
 public:
  TDynaArrayBase(T** typpoi = nullptr) : outeraobj(typpoi) {}
  TDynaArrayBase(const TDynaArrayBase&) = delete;
  TDynaArrayBase& operator=(const TDynaArrayBase&) = delete;
  ~TDynaArrayBase() {
    Release();
    aobj = nullptr;
    aobjnr = -1;
  }

  uint32_t Count() const { return count; }
  uint32_t MemSize() const { return amemsize; }
  int32_t CurrentIndex() const { return aobjnr; }
  T* Current() const { return aobj; }
  T* Data() const { return poi; }
  T& operator[](uint32_t index) const {
    VELLUMOR_CHECK_INDEX(index, count);
    return poi[index];
  }
  void Bind(T** typpoi) { outeraobj = typpoi; }
  // The growth step in records; a list that will hold many records can take larger steps.
  void SetBufferSize(uint32_t records) {
    if (records > 0) buffersize = records;
  }
  uint32_t BufferSize() const { return buffersize; }

  T* GetObject(uint32_t index) {
    VELLUMOR_CHECK_INDEX(index, count);
    aobjnr = static_cast<int32_t>(index);
    aobj = &poi[index];
    if (outeraobj) *outeraobj = aobj;
    return aobj;
  }

  // Appends a value-initialised record and makes it current; nullptr when memory ran out.
  T* Add() {
    if (!Reserve(count + 1)) return nullptr;
    new (&poi[count]) T();
    ++count;
    return GetObject(count - 1);
  }

  // Inserts a value-initialised record at nr (0..count); nullptr and no change otherwise.
  T* Insert(int32_t nr) {
    if (nr < 0 || static_cast<uint32_t>(nr) > count) return nullptr;
    if (!Reserve(count + 1)) return nullptr;
    if (static_cast<uint32_t>(nr) == count) {
      new (&poi[count]) T();
    } else {
      new (&poi[count]) T(std::move(poi[count - 1]));
      for (uint32_t i = count - 1; i > static_cast<uint32_t>(nr); --i) poi[i] = std::move(poi[i - 1]);
      poi[nr] = T();
    }
    ++count;
    return GetObject(static_cast<uint32_t>(nr));
  }

  // Removes record nr; afterwards there is no current record. Invalid indexes change nothing.
  void Delete(int32_t nr) {
    if (nr < 0 || static_cast<uint32_t>(nr) >= count) return;
    for (uint32_t i = static_cast<uint32_t>(nr); i + 1 < count; ++i) poi[i] = std::move(poi[i + 1]);
    poi[count - 1].~T();
    --count;
    Shrink();
    ClearCurrent();
  }

  // Drops the records from n on in one step (Delete from the end would move the list once per
  // growth step); afterwards there is no current record. n at or past the count changes nothing.
  void Truncate(uint32_t n) {
    if (n >= count) return;
    for (uint32_t i = n; i < count; ++i) poi[i].~T();
    count = n;
    Shrink();
    ClearCurrent();
  }

  // Exchanges two records; nr2 is current afterwards.
  void Change(int32_t nr1, int32_t nr2) {
    if (nr1 < 0 || nr2 < 0 || static_cast<uint32_t>(nr1) >= count || static_cast<uint32_t>(nr2) >= count) return;
    if (nr1 != nr2) std::swap(poi[nr1], poi[nr2]);
    GetObject(static_cast<uint32_t>(nr2));
  }

  void Clear() {
    Release();
    ClearCurrent();
  }

  // Drops every record but keeps the block, for a list that fills again at once (a batch of
  // objects, a path's segments): no block given back and taken again.
  void ClearKeepingBlock() {
    for (uint32_t i = 0; i < count; ++i) poi[i].~T();
    count = 0;
    ClearCurrent();
  }

  // Exchanges the records of two lists by their blocks, nothing moved; each keeps its owner's
  // pointer, and neither has a current record afterwards.
  void SwapRecords(TDynaArrayBase& other) noexcept {
    std::swap(poi, other.poi);
    std::swap(count, other.count);
    std::swap(amemsize, other.amemsize);
    std::swap(buffersize, other.buffersize);
    ClearCurrent();
    other.ClearCurrent();
  }

  void First() {
    if (count > 0) GetObject(0);
  }

  bool Next() {
    int64_t n = static_cast<int64_t>(aobjnr) + 1;
    if (n < 0 || n >= count) return false;
    GetObject(static_cast<uint32_t>(n));
    return true;
  }

  // The loop cursor: makes record aobjnr current, then steps past it.
  bool WhileNext() {
    if (count == 0 || aobjnr < 0 || static_cast<uint32_t>(aobjnr) > count - 1) return false;
    GetObject(static_cast<uint32_t>(aobjnr));
    ++aobjnr;
    return true;
  }

  // Storage rule: the smallest whole number of steps that holds n records.
  uint32_t BytesFor(uint32_t n) const {
    if (n == 0) return 0;
    return ((n - 1) / buffersize + 1) * static_cast<uint32_t>(sizeof(T)) * buffersize;
  }

 private:
  void ClearCurrent() {
    aobjnr = -1;
    aobj = nullptr;
    if (outeraobj) *outeraobj = nullptr;
  }

  void Release() {
    for (uint32_t i = 0; i < count; ++i) poi[i].~T();
    FreeBlock(poi, amemsize);
    poi = nullptr;
    count = 0;
    amemsize = 0;
  }

  bool Relocate(uint32_t bytes, int errorNo) {
    // A block of a large growth step holds few records at first (the translation table's first
    // step is 96 MB): huge pages there would clear 2 MB for the first record.
    const bool sparse = (static_cast<uint64_t>(count) + 1) * sizeof(T) * 4 < bytes;
    T* block = static_cast<T*>(sparse ? AllocateSparseBlock(bytes) : AllocateBlock(bytes));
    if (!block) {
      ReportAllocFailure(errorNo, bytes);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      new (&block[i]) T(std::move(poi[i]));
      poi[i].~T();
    }
    FreeBlock(poi, amemsize);
    poi = block;
    amemsize = bytes;
    if (aobjnr >= 0 && static_cast<uint32_t>(aobjnr) < count) {
      aobj = &poi[aobjnr];
      if (outeraobj) *outeraobj = aobj;
    }
    return true;
  }

  bool Reserve(uint32_t n) {
    if (n == 0 || (static_cast<uint64_t>(n - 1) / buffersize + 1) * buffersize * sizeof(T) > UINT32_MAX) {
      ReportAllocFailure(poi ? 2 : FirstBlockErrorNo, SIZE_MAX);
      return false;
    }
    const uint32_t bytes = BytesFor(n);
    if (bytes <= amemsize) return true;
    return Relocate(GrownBytes(bytes), poi ? 2 : FirstBlockErrorNo);
  }

  // Past kLinearSteps steps a list grows by half its block at least: growing one step at a time
  // moved every record once per hundred added, quadratic for lists of tens of thousands.
  static constexpr uint32_t kLinearSteps = 16;
  uint32_t GrownBytes(uint32_t bytes) const {
    const uint64_t step = static_cast<uint64_t>(sizeof(T)) * buffersize;
    if (amemsize < step * kLinearSteps) return bytes;
    const uint64_t wanted = (static_cast<uint64_t>(amemsize) * 3 / 2 + step - 1) / step * step;
    return wanted > bytes && wanted <= UINT32_MAX ? static_cast<uint32_t>(wanted) : bytes;
  }

  // A large block shrinks only once it is less than half used, so a list that shrinks and grows
  // around one size is not moved on every step.
  void Shrink() {
    if (count == 0) {
      Release();
      return;
    }
    const uint32_t bytes = BytesFor(count);
    if (bytes == amemsize) return;
    const uint64_t step = static_cast<uint64_t>(sizeof(T)) * buffersize;
    if (amemsize > step * kLinearSteps && static_cast<uint64_t>(bytes) * 2 > amemsize) return;
    Relocate(bytes, 3);  // on failure the larger block simply stays
  }

  T** outeraobj = nullptr;
  T* aobj = nullptr;
  T* poi = nullptr;
  uint32_t count = 0;
  int32_t aobjnr = -1;
  uint32_t amemsize = 0;
  uint32_t buffersize = Step;
};

// The general container, growing in steps of 100 records.
template <typename T>
using TDynaArray = TDynaArrayBase<T, 100, 1>;

// For short lists that grow often (the segments of a path), growing in steps of 6 records.
template <typename T>
using TDynaArrayQuick = TDynaArrayBase<T, 6, 8>;

}  // namespace vellumor
