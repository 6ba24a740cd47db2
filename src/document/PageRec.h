// The page record (`TPageRec`, list `pages`) with the records page loading builds it from: the
// content-stream references, the undo boxes and the nodes of the page-tree walk.
//
// A page owns its cached bitmap, its decoded content, its lists (content references, copied
// dictionary entries, annotations) and its undo store. Lists are held through pointers because a
// list does not move, while page records move whenever `pages` grows.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "annotations/Comment.h"
#include "core/DynaArray.h"
#include "core/PdfFile.h"

namespace vellumor {

// The painted page the view caches; only the window side knows it.
class TBitmapPart;
struct TPendingSnapshot;

// A box as x1, y1, x2, y2 in page units.
struct TPageBox {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Swaps the corners so that x1 <= x2 and y1 <= y2.
inline void NormalizeBox(TPageBox& b) {
  if (b.x1 > b.x2) std::swap(b.x1, b.x2);
  if (b.y1 > b.y2) std::swap(b.y1, b.y2);
}

// One content stream of a page, in /Contents order.
struct TContentRef {
  int32_t length = 0;  // from /Length, or measured
  int32_t obj = 0;
  int32_t gen = 0;
  bool lengthknown = false;
  bool valid = false;  // obj and gen were read
};

// The boxes of one undo level.
struct TUndoBoxes {
  TPageBox mediabox;
  TPageBox cropbox;
  bool hascropbox = false;
};

inline constexpr int32_t kUndoLevels = 20;

// One value per undo level, made as the levels are written: most pages of a long file never take
// one, and most that do take one or two (twenty empty levels of every kind were 1.5 KB a page).
template <typename T>
class TUndoLevels {
 public:
  // Writing level i makes the levels up to i; reading a level not made yet sees an empty one.
  T& operator[](size_t i) {
    Grow(i + 1);
    return levels_[i];
  }
  const T& operator[](size_t i) const {
    static const T empty{};
    return i < count_ ? levels_[i] : empty;
  }
  // All the levels: dropping the oldest one moves every other down.
  T* begin() {
    Grow(kUndoLevels);
    return levels_.get();
  }
  T* end() { return begin() + kUndoLevels; }
  // The levels made so far.
  const T* begin() const { return levels_.get(); }
  const T* end() const { return levels_.get() + count_; }

 private:
  void Grow(size_t n) {
    if (n <= count_) return;
    if (n > capacity_) {
      // Levels come one at a time: doubling keeps a page's twenty from moving twenty times.
      const size_t capacity = std::min<size_t>(std::max<size_t>(n, size_t{2} * capacity_), kUndoLevels);
      auto grown = std::make_unique<T[]>(std::max(capacity, n));
      std::move(levels_.get(), levels_.get() + count_, grown.get());
      levels_ = std::move(grown);
      capacity_ = static_cast<uint8_t>(std::max(capacity, n));
    }
    count_ = static_cast<uint8_t>(n);
  }
  std::unique_ptr<T[]> levels_;
  uint8_t count_ = 0;
  uint8_t capacity_ = 0;
};

// A page dictionary entry kept for the writer: its tokens packed into one string, each as its
// length (four bytes) and its bytes. As a list of strings the entries of a long file's pages
// took tens of megabytes.
class TPackedEntry {
 public:
  void Assign(const std::vector<std::string>& tokens) {
    std::string packed;
    size_t total = 0;
    for (const std::string& t : tokens) total += sizeof(uint32_t) + t.size();
    packed.reserve(total);
    for (const std::string& t : tokens) {
      const uint32_t n = static_cast<uint32_t>(t.size());
      packed.append(reinterpret_cast<const char*>(&n), sizeof n);
      packed += t;
    }
    packed_ = std::move(packed);
  }
  std::vector<std::string> Tokens() const {
    std::vector<std::string> out;
    ForEachToken([&](std::string_view t) { out.emplace_back(t); });
    return out;
  }
  // The first token (the key), empty for an entry without tokens.
  std::string_view Key() const {
    std::string_view key;
    ForEachToken([&](std::string_view t) {
      key = t;
      return false;
    });
    return key;
  }
  // Calls f with each token in order; f may return false to stop.
  template <typename F>
  void ForEachToken(F&& f) const {
    for (size_t at = 0; at + sizeof(uint32_t) <= packed_.size();) {
      uint32_t n = 0;
      std::memcpy(&n, packed_.data() + at, sizeof n);
      at += sizeof n;
      const std::string_view t(packed_.data() + at, std::min<size_t>(n, packed_.size() - at));
      at += t.size();
      if constexpr (std::is_same_v<decltype(f(t)), bool>) {
        if (!f(t)) return;
      } else {
        f(t);
      }
    }
  }

 private:
  std::string packed_;
};

// One node of the page-tree walk, with the inheritable values in force at it.
struct TPageTreeNode {
  int32_t obj = 0, gen = 0;
  bool ispagesnode = false;  // its dictionary has /Type /Pages
  bool visited = false;
  bool haskids = false;      // its /Kids produced at least one node
  // The /Resources entry in force (own or inherited), shared by the kids of a node instead of
  // copied into each; null stands for none.
  std::shared_ptr<const std::vector<std::string>> restokens;
  int32_t respos = 0;
  bool ownresources = false;
  bool hasresources = false;
  bool hasmediabox = false;
  TPageBox mediabox;
  // /CropBox and /Rotate are inheritable as well (ISO 32000-1, 7.7.3.4).
  bool hascropbox = false;
  TPageBox cropbox;
  bool hasrotate = false;
  int32_t rotate = 0;
  int32_t depth = 0;  // levels below the root
};

// The kids a /Pages node lists: what they inherit, once, and their references in /Kids order.
// A root listing every page of a long book makes one record, not one per page.
struct TPageTreeKids {
  TPageTreeNode inherited;
  std::vector<std::pair<int32_t, int32_t>> refs;  // number, generation
};

// A page's decoded content. Pages whose /Contents name the same streams (a file that repeats one
// page many times) share one buffer; a page gets a buffer of its own before its content is
// changed (copy on write), so a change of one page never shows on another.
//
// A page no command works on may hold its content packed (Pack): a command over a long document
// that rewrites many pages would otherwise hold each new content whole until the save. The next
// read unpacks it; its size is known without unpacking.
class TPageContent {
 public:
  TPageContent() = default;
  TPageContent& operator=(std::vector<uint8_t>&& bytes) {
    buf_ = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    stamp_ = NextStamp();
    packed_.reset();
    return *this;
  }
  TPageContent& operator=(const std::vector<uint8_t>& bytes) {
    buf_ = std::make_shared<std::vector<uint8_t>>(bytes);
    stamp_ = NextStamp();
    packed_.reset();
    return *this;
  }
  template <class It>
  void assign(It first, It last) {
    buf_ = std::make_shared<std::vector<uint8_t>>(first, last);
    stamp_ = NextStamp();
    packed_.reset();
  }
  void clear() {
    buf_.reset();
    packed_.reset();
    stamp_ = NextStamp();
  }

  const std::vector<uint8_t>& Bytes() const {
    if (!buf_ && packed_) Unpack();
    return buf_ ? *buf_ : Empty();
  }
  const uint8_t* data() const { return Bytes().data(); }
  size_t size() const { return buf_ ? buf_->size() : packed_ ? packed_->size : 0; }
  bool empty() const { return size() == 0; }
  std::vector<uint8_t>::const_iterator begin() const { return Bytes().begin(); }
  std::vector<uint8_t>::const_iterator end() const { return Bytes().end(); }
  uint8_t operator[](size_t i) const { return Bytes()[i]; }

  // The buffer for changing in place: a shared one is copied first.
  std::vector<uint8_t>& Mutable() {
    stamp_ = NextStamp();
    if (!buf_ && packed_) Unpack();
    if (!buf_)
      buf_ = std::make_shared<std::vector<uint8_t>>();
    else if (buf_.use_count() > 1)
      buf_ = std::make_shared<std::vector<uint8_t>>(*buf_);
    return *buf_;
  }
  operator const std::vector<uint8_t>&() const { return Bytes(); }
  // Callers that take the content as a changeable buffer (the interpreter) get the page's own.
  operator std::vector<uint8_t>&() { return Mutable(); }

  // Takes other's buffer (or its packed bytes) without copying it.
  void ShareWith(const TPageContent& other) {
    buf_ = other.buf_;
    packed_ = other.packed_;
    stamp_ = other.stamp_;
  }
  // Another page holds the same buffer.
  bool Shared() const { return buf_ ? buf_.use_count() > 1 : packed_ && packed_.use_count() > 1; }

  // Changes whenever the bytes may have changed: each new buffer and each call that could change
  // them in place takes a new one, unique in the process.
  uint64_t Stamp() const { return stamp_; }

  // Holds the bytes packed until they are next read: as the writer packs content (zlib's default
  // level) when `assaved`, else at the fastest level (a content the save does not write anew). A
  // buffer another record holds too stays as it is (packing it would free nothing), and so do the
  // bytes when packing fails. True when the content is held packed afterwards.
  bool Pack(bool assaved = true);
  // Takes bytes packed as the writer packs content (one zlib stream of `size` bytes) as the
  // content, held packed until it is next read.
  void AssignPacked(std::vector<uint8_t>&& bytes, size_t size);
  bool Packed() const { return !buf_ && packed_; }
  // The packed bytes while the content is held packed as the writer packs it (the writer takes
  // them as they are), else nullptr.
  const std::vector<uint8_t>* PackedBytes() const { return Packed() && packed_->assaved ? &packed_->bytes : nullptr; }
  // The bytes for a read that keeps nothing (a pass over every page): a content held packed is
  // unpacked into a buffer of the caller's and stays packed.
  std::shared_ptr<const std::vector<uint8_t>> Peek() const;
  // The bytes for a search that keeps nothing, in pieces: each piece but the first repeats the
  // last `overlap` bytes of the one before, `last` marks the final one. Stops when `look` returns
  // true, and returns whether it did. A content held packed is never unpacked whole.
  bool FindInPieces(size_t overlap, const std::function<bool(std::string_view piece, bool last)>& look) const;

 private:
  struct TPacked {
    std::vector<uint8_t> bytes;
    size_t size = 0;  // unpacked
    bool assaved = false;
  };
  static const std::vector<uint8_t>& Empty() {
    static const std::vector<uint8_t> empty;
    return empty;
  }
  static uint64_t NextStamp() {
    static std::atomic<uint64_t> next{0};
    return ++next;
  }
  // Makes the buffer from the packed bytes, which it replaces. A record is read on one thread at
  // a time, as any buffer is changed on one.
  void Unpack() const;
  mutable std::shared_ptr<std::vector<uint8_t>> buf_;
  mutable std::shared_ptr<const TPacked> packed_;
  uint64_t stamp_ = 0;
};

struct TPageRec {
  // Held through a shared pointer because the document side cannot name the type's destructor.
  std::shared_ptr<TBitmapPart> cachebit;
  int32_t pixwidth = 0, pixheight = 0;
  int32_t paintposx = 0, paintposy = 0;
  int32_t paintrotindex = 0;
  int32_t obj = 0, gen = 0;
  int32_t propertiespos = 0;
  bool hasproperties = false;
  int32_t shadinginsertpos = 0, patterninsertpos = 0, extgstateinsertpos = 0, propertiesinsertpos = 0;
  int32_t extgstatepos = 0, patternpos = 0, shadingpos = 0;
  int32_t colorspaceinsertpos = 0;
  int32_t rotate = 0;        // /Rotate in degrees, 0..360
  int32_t resinsertpos = 0;  // first key of /Resources, -1 when it is empty
  int32_t xobjectinsertpos = 0, fontinsertpos = 0;
  int32_t pageoutpos = 0;
  int32_t xobjectpos = 0, colorspacepos = 0, fontpos = 0;
  int32_t respos = 0;        // body of the /Resources in force
  bool repaintneeded = false;
  bool ownresources = false;
  bool hasextgstate = false, haspattern = false, hasshading = false, hascolorspace = false, hasxobject = false,
       hasfont = false;
  bool hasresources = false;
  bool hascropbox = false;
  bool deleted = false;
  bool contenthidden = false;  // "Hide content" moved the MediaBox off the content
  bool hasfilters = false;
  std::vector<std::string> filters;  // filter names of the content stream being read
  float renderoriginx = 0, renderoriginy = 0;
  TPageBox pagebox;
  TPageBox mediabox;
  TPageBox cropbox;
  std::unique_ptr<TDynaArray<TContentRef>> contentrefs;
  std::unique_ptr<TDynaArray<TPackedEntry>> resdirs;  // copied dictionary entries for the writer
  std::unique_ptr<TDynaArray<TComment>> annots;
  int32_t selcomment = 0;  // 1-based selected annotation, 0 for none
  TUndoLevels<TUndoBoxes> undoboxes;
  TUndoLevels<std::vector<uint8_t>> undodata;  // zlib-compressed content
  TUndoLevels<int32_t> undolen;
  // The newest level's content while a worker still packs it (UndoPacking.h): undodata and undolen
  // of its slot are filled in when the level is next read.
  std::shared_ptr<TPendingSnapshot> undopending;
  // A level the repair took as the save packs it, from the content with that stamp (that vector,
  // in that slot, those bytes): while all still hold, the save writes the bytes without unpacking
  // them to check them against the content.
  struct TPackedAsSaved {
    uint64_t stamp = 0;
    const void* content = nullptr;
    const uint8_t* bytes = nullptr;
    size_t slot = 0;
  } packedassaved;
  TUndoLevels<std::unique_ptr<TDynaArray<TComment>>> undoannots;
  TUndoLevels<int32_t> undoselcomment;
  int32_t undolevels = 0;
  TPageContent content;  // decoded content, contentlen bytes: the master copy
  int32_t contentoutpos = 0;
  int32_t contentlen = 0;
  bool interpreted = false;
  bool contentdecoded = false;
  bool changed = false;
  bool contentshared = false;
  // Forms were split into the content: the forms left as pictures then (one inside itself, or too
  // deep) are not split by later runs.
  bool formssplit = false;
  int32_t sharedcontentobj = 0;
  int32_t addtextfontindex = 0;
  bool addtextfontset = false;
};

}  // namespace vellumor
