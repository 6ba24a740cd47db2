// Per-page undo. Each page keeps up to 20 snapshots of its state (content compressed with zlib,
// annotation copies, boxes, selected annotation); `undopages` records the order of the undoable
// snapshots across pages. A snapshot holds a state, not a change: the interpreter takes one at
// the start of every interpretation, so the newest level is the current state and Undo returns
// to the level before it.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "document/Document.h"
#include "document/UndoPacking.h"
#include "core/Filters.h"
#include "core/FlatePacking.h"

namespace vellumor {

namespace {

// Every interpretation takes a snapshot, painting included, so the fastest level: the content
// of a page of text shrinks nearly as well, in a fraction of the time. One stream serves every
// snapshot of the thread: setting a stream up costs more than packing a page (its tables are
// allocated and cleared each time), and a command that snapshots hundreds of pages paid that
// for each. A reset stream packs exactly as a new one does.
class TUndoDeflater {
 public:
  explicit TUndoDeflater(int level) { ready_ = deflateInit(&z_, level) == Z_OK; }
  ~TUndoDeflater() {
    if (ready_) deflateEnd(&z_);
  }
  TUndoDeflater(const TUndoDeflater&) = delete;
  TUndoDeflater& operator=(const TUndoDeflater&) = delete;

  // The packed bytes of data[0, n) into out, exactly as long as they are; empty when packing
  // failed. They are written through a room of at most kRoom bytes, reused, not cleared: room for
  // the worst case of a long page held twice its size beside it (the peak of a command that
  // rewrites a long document), while its text packs to a tenth.
  void Pack(const uint8_t* data, uLong n, std::vector<uint8_t>& out) {
    out.clear();
    if (!ready_ || deflateReset(&z_) != Z_OK) return;
    const uLong room = std::min(deflateBound(&z_, n), kRoom);
    if (room_.size() < room) room_.resize(room);
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(n);
    for (;;) {
      z_.next_out = room_.data();
      z_.avail_out = static_cast<uInt>(room_.size());
      const int status = deflate(&z_, Z_FINISH);
      out.insert(out.end(), room_.begin(), room_.begin() + static_cast<std::ptrdiff_t>(room_.size() - z_.avail_out));
      if (status == Z_STREAM_END) {
        // A level holds its bytes as long as the page keeps it: no room beyond them.
        if (out.capacity() > out.size()) out.shrink_to_fit();
        break;
      }
      // No progress with room to write in: zlib failed.
      if ((status != Z_OK && status != Z_BUF_ERROR) || (status == Z_BUF_ERROR && z_.avail_out != 0)) {
        out.clear();
        break;
      }
    }
  }

 private:
  static constexpr uLong kRoom = uLong{1} << 18;
  z_stream z_{};
  bool ready_ = false;
  std::vector<uint8_t> room_;
};

// The bytes of a snapshot: the first `length` bytes of the content.
uLong SnapshotLength(const std::vector<uint8_t>& content, int32_t length) {
  return static_cast<uLong>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(content.size())));
}

void Compress(const uint8_t* data, uLong n, std::vector<uint8_t>& out) {
  thread_local TUndoDeflater deflater(Z_BEST_SPEED);
  deflater.Pack(data, n, out);
}

void Compress(const std::vector<uint8_t>& content, int32_t length, std::vector<uint8_t>& out) {
  Compress(content.data(), SnapshotLength(content, length), out);
}

// Packs as compress2 at the default level does, which is what the writer packs content with.
void CompressAsSaved(const uint8_t* data, uLong n, std::vector<uint8_t>& out) {
  // A long content the writer packs in pieces, on threads of their own.
  if (n > kFlateWholeBytes) {
    if (!FlatePack(data, n, out)) out.clear();
    return;
  }
  thread_local TUndoDeflater deflater(Z_DEFAULT_COMPRESSION);
  deflater.Pack(data, n, out);
}

thread_local const TSavePackedSnapshots* activesavepacking = nullptr;

// Packing threads beside the calling one: it regenerates a page in a little less time than a
// page takes to pack, so two keep up with it and a third absorbs the pages that pack slowly.
unsigned SnapshotWorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, 3u);
}

}  // namespace

// Threads that pack handed-in snapshots in turn. They touch only the snapshot records, never a
// page. The threads start with the first snapshot, and the destructor packs every one handed in
// before it joins them, so no level waits for a worker that is gone.
class TSavePackedSnapshots::TWorkers {
 public:
  // keepinput: the calling thread lets the content go when it settles the page, so that the
  // page's content stays shared, and its buffer untouched, until then.
  TWorkers(TSnapshotPacker packer, unsigned count, bool keepinput = false)
      : packer_(std::move(packer)), count_(count), keepinput_(keepinput) {}
  ~TWorkers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // Level `slot` of the page from the first n bytes of its content, lent to a worker; the page
  // takes the bytes when it is settled.
  void HandPage(TPageRec& page, size_t slot, size_t n) {
    auto job = std::make_shared<TPendingSnapshot>();
    job->input.ShareWith(page.content);
    job->length = n;
    job->slot = slot;
    page.undodata[slot] = {};
    page.undopending = job;
    Hand(std::move(job));
  }

 private:
  void Hand(std::shared_ptr<TPendingSnapshot> job) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(job));
    }
    if (threads_.size() < count_) threads_.emplace_back([this] { Work(); });
    wake_.notify_one();
  }

 private:
  void Work() {
    for (;;) {
      std::shared_ptr<TPendingSnapshot> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      bool ok = false;
      try {
        if (packer_) {
          ok = packer_(job->input.data(), job->length, job->packed);
        } else {
          CompressAsSaved(job->input.data(), static_cast<uLong>(job->length), job->packed);
          ok = !job->packed.empty();
        }
      } catch (...) {
        ok = false;  // redone on the calling thread, where a failure reaches its caller
      }
      if (ok && !keepinput_) job->input.clear();
      job->ok = ok;
      job->done.store(true, std::memory_order_release);
      job->done.notify_all();
    }
  }

  const TSnapshotPacker packer_;
  const unsigned count_;
  const bool keepinput_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TPendingSnapshot>> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

TSavePackedSnapshots::TSavePackedSnapshots(TDocument& doc, TSnapshotPacker packer)
    : doc_(doc), outer_(activesavepacking) {
  if (!Active(doc)) {
    const unsigned count = SnapshotWorkerCount();
    if (count > 0) workers_ = std::make_unique<TWorkers>(std::move(packer), count);
  }
  activesavepacking = this;
}

TSavePackedSnapshots::~TSavePackedSnapshots() {
  workers_.reset();
  for (uint32_t i = 0; i < doc_.pages.Count(); ++i) SettleUndoSnapshot(*doc_.pages.GetObject(i));
  activesavepacking = outer_;
}

bool TSavePackedSnapshots::Active(const TDocument& doc) {
  for (const TSavePackedSnapshots* s = activesavepacking; s; s = s->outer_)
    if (&s->doc_ == &doc) return true;
  return false;
}

bool TSavePackedSnapshots::PacksWhileWriting(const TDocument& doc) {
  const TSavePackedSnapshots* outermost = nullptr;
  for (const TSavePackedSnapshots* s = activesavepacking; s; s = s->outer_)
    if (&s->doc_ == &doc) outermost = s;
  return outermost && outermost->workers_;
}

bool TSavePackedSnapshots::Pack(const TDocument& doc, TPageRec& page, size_t slot, size_t n) {
  const TSavePackedSnapshots* outermost = nullptr;
  for (const TSavePackedSnapshots* s = activesavepacking; s; s = s->outer_)
    if (&s->doc_ == &doc) outermost = s;
  if (!outermost) return false;
  // A content held packed as the save packs it (the repair's long pages) gives its level those
  // very bytes: unpacking it to pack it again would give the same ones.
  if (const std::vector<uint8_t>* held = page.content.PackedBytes(); held && n == page.content.size()) {
    outermost->offered_ = {};
    page.undodata[slot] = *held;
    return true;
  }
  const std::vector<uint8_t>& content = page.content.Bytes();
  n = std::min(n, content.size());
  TOffered offered = std::move(outermost->offered_);
  outermost->offered_ = {};
  if (offered.page == &page && offered.data == content.data() && offered.size == content.size() &&
      n == content.size() && !offered.packed.empty()) {
    page.undodata[slot] = std::move(offered.packed);
    // Not inside a run: one may still change the content in place after it took its level.
    if (!doc.interpretingnow)
      page.packedassaved = {page.content.Stamp(), &content, page.undodata[slot].data(), slot};
    return true;
  }
  if (!outermost->workers_) {
    CompressAsSaved(content.data(), static_cast<uLong>(n), page.undodata[slot]);
    return true;
  }
  outermost->workers_->HandPage(page, slot, n);
  return true;
}

namespace {

// Below this a snapshot packs in less time than handing it to a thread and back takes.
constexpr size_t kBesideBytes = size_t{32} << 10;

// The thread that packs, at the fastest level, the snapshot an interpretation takes of a long
// content while the interpretation reads it; none on a single core.
TSavePackedSnapshots::TWorkers* BesideWorkers() {
  static const std::unique_ptr<TSavePackedSnapshots::TWorkers> workers =
      SnapshotWorkerCount() == 0 ? nullptr
                                 : std::make_unique<TSavePackedSnapshots::TWorkers>(
                                       [](const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
                                         Compress(data, static_cast<uLong>(n), out);
                                         return !out.empty();
                                       },
                                       1, true);
  return workers.get();
}

// Hands the first n bytes of the page's content to that thread as level `slot`.
bool PackBeside(TPageRec& page, size_t slot, size_t n) {
  if (n < kBesideBytes || page.content.PackedBytes()) return false;
  TSavePackedSnapshots::TWorkers* workers = BesideWorkers();
  if (!workers) return false;
  workers->HandPage(page, slot, std::min(n, page.content.size()));
  return true;
}

}  // namespace

void TSavePackedSnapshots::Offer(const TDocument& doc, const TPageRec& page, std::vector<uint8_t> packed) {
  const TSavePackedSnapshots* outermost = nullptr;
  for (const TSavePackedSnapshots* s = activesavepacking; s; s = s->outer_)
    if (&s->doc_ == &doc) outermost = s;
  if (!outermost) return;
  outermost->offered_ = {&page, page.content.data(), page.content.size(), std::move(packed)};
}

void SettleUndoSnapshot(TPageRec& page) {
  if (!page.undopending) return;
  const std::shared_ptr<TPendingSnapshot> job = std::move(page.undopending);
  page.undopending.reset();
  job->done.wait(false, std::memory_order_acquire);
  if (!job->ok) CompressAsSaved(job->input.data(), static_cast<uLong>(job->length), job->packed);
  job->input.clear();
  page.undodata[job->slot] = std::move(job->packed);
  page.undolen[job->slot] = static_cast<int32_t>(page.undodata[job->slot].size());
}

namespace {

// The newest snapshot of a settled page when zlib's header names the writer's level (0x9C: the
// default one, with a 32 KB window), else nullptr.
const std::vector<uint8_t>* SnapshotAtSavedLevel(const TPageRec& page) {
  if (page.undolevels < 1 || page.undolevels > kUndoLevels) return nullptr;
  const std::vector<uint8_t>& packed = page.undodata[static_cast<size_t>(page.undolevels - 1)];
  return packed.size() >= 6 && packed[0] == 0x78 && packed[1] == 0x9C ? &packed : nullptr;
}

// The check of SnapshotPackedAsSaved on a settled page; it only reads the page.
const std::vector<uint8_t>* SettledSnapshotPackedAsSaved(const TPageRec& page) {
  const std::vector<uint8_t>* const newest = SnapshotAtSavedLevel(page);
  if (!newest) return nullptr;
  const std::vector<uint8_t>& packed = *newest;
  const std::vector<uint8_t>& content = page.content.Bytes();
  const TPageRec::TPackedAsSaved& made = page.packedassaved;
  if (made.stamp != 0 && made.stamp == page.content.Stamp() && made.content == &content && made.bytes == packed.data() &&
      made.slot == static_cast<size_t>(page.undolevels - 1))
    return &packed;
  // The bytes are unpacked and compared with the content (a sum alone would let another content
  // of the same sum through); inflate checks the stream's own sum on the way, and a content
  // changed since stops the comparison at its first differing chunk.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return nullptr;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  std::array<uint8_t, 32768> chunk{};
  size_t at = 0;
  int status = Z_OK;
  bool same = true;
  while (same && status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    const size_t got = chunk.size() - z.avail_out;
    same = (status == Z_OK || status == Z_STREAM_END) && got <= content.size() - at &&
           (got == 0 || std::memcmp(chunk.data(), content.data() + at, got) == 0);
    at += got;
    if (status == Z_OK && got == 0 && z.avail_in == 0) same = false;  // cut short
  }
  inflateEnd(&z);
  return same && status == Z_STREAM_END && at == content.size() && z.avail_in == 0 ? &packed : nullptr;
}

}  // namespace

const std::vector<uint8_t>* SnapshotPackedAsSaved(TPageRec& page) {
  SettleUndoSnapshot(page);
  return SettledSnapshotPackedAsSaved(page);
}

std::vector<const std::vector<uint8_t>*> SnapshotsPackedAsSaved(const std::vector<TPageRec*>& pages) {
  std::vector<const std::vector<uint8_t>*> result(pages.size(), nullptr);
  size_t packedpages = 0;
  for (TPageRec* page : pages) {
    if (!page) continue;
    SettleUndoSnapshot(*page);
    if (SnapshotAtSavedLevel(*page)) ++packedpages;
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < pages.size(); i = next++)
      if (pages[i]) result[i] = SettledSnapshotPackedAsSaved(*pages[i]);
  };
  // Each thread takes the next unchecked page, so one long page does not hold up the others.
  std::vector<std::thread> helpers;
  const size_t wanted = std::min<size_t>(SnapshotWorkerCount(), packedpages / 2);
  try {
    while (helpers.size() < wanted) helpers.emplace_back(work);
  } catch (...) {
    // Fewer threads: the calling thread checks what they would have.
  }
  work();
  for (std::thread& t : helpers) t.join();
  return result;
}

void TDocument::SaveForUndo(int32_t thepage, bool beside) {
  if (nosaveundo) return;
  if (thepage < 1 || static_cast<uint32_t>(thepage) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(thepage - 1));

  // A level a worker still packs takes its bytes before the levels move.
  SettleUndoSnapshot(page);
  if (page.undolevels >= 1) {
    if (int32_t* entry = undopages.Add()) *entry = thepage - 1;
  }
  if (page.undolevels >= kUndoLevels) {
    // Drop the oldest level; the others move down by one.
    page.undodata[0] = {};
    if (page.undoannots[0]) FreeAcomList(*page.undoannots[0]);
    page.undoannots[0].reset();
    std::rotate(page.undodata.begin(), page.undodata.begin() + 1, page.undodata.end());
    std::rotate(page.undolen.begin(), page.undolen.begin() + 1, page.undolen.end());
    std::rotate(page.undoannots.begin(), page.undoannots.begin() + 1, page.undoannots.end());
    std::rotate(page.undoselcomment.begin(), page.undoselcomment.begin() + 1, page.undoselcomment.end());
    std::rotate(page.undoboxes.begin(), page.undoboxes.begin() + 1, page.undoboxes.end());
    page.undolevels = kUndoLevels - 1;
  }

  const int32_t level = page.undolevels;
  const auto slot = static_cast<size_t>(level);  // 0 .. kUndoLevels - 1 after the rotation above
  std::unique_ptr<TDynaArray<TComment>>& saved = page.undoannots[slot];
  if (saved) FreeAcomList(*saved);
  if (page.annots->Count() == 0) {
    // No list for a page without annotations: undo reads a missing one as empty, and a record's
    // block on each of a long file's pages added up.
    saved.reset();
  } else {
    if (!saved) saved = std::make_unique<TDynaArray<TComment>>(&acom);
    TDynaArray<TComment>& copies = *saved;
    // The copies take a block of their number: a page's twenty levels of a hundred records each
    // would hold megabytes for a few links.
    copies.SetBufferSize(page.annots->Count());
    const TCommentBindings bindings = CommentBindings();
    for (uint32_t i = 0; i < page.annots->Count(); ++i) {
      const TComment& source = (*page.annots)[i];
      if (TComment* copy = copies.Add()) CopyComment(source, *copy, false, bindings);
    }
  }
  page.undoselcomment[slot] = page.selcomment;
  // The length alone does not unpack a content held packed.
  const auto length = static_cast<uLong>(std::clamp<int64_t>(page.contentlen, 0, static_cast<int64_t>(page.content.size())));
  if (!TSavePackedSnapshots::Pack(*this, page, slot, length) && !(beside && PackBeside(page, slot, length)))
    Compress(page.content.Bytes(), page.contentlen, page.undodata[slot]);
  page.undolen[slot] = static_cast<int32_t>(page.undodata[slot].size());
  page.undoboxes[slot] = TUndoBoxes{page.mediabox, page.cropbox, page.hascropbox};
  page.undolevels = level + 1;
  // The first level is the page as read: nothing to go back to yet.
  UndoAvailable(undopages.Count() > 0);
}

TDocument::TUndoMark TDocument::UndoMark() const {
  TUndoMark mark;
  mark.entries = undopages.Count();
  mark.levels.resize(pages.Count());
  for (uint32_t i = 0; i < pages.Count(); ++i) mark.levels[i] = pages[i].undolevels;
  return mark;
}

void TDocument::DropUndoLevelsSince(const TUndoMark& mark) {
  if (undopages.Count() < mark.entries) return;  // undone below the mark meanwhile: nothing of the pass is left
  // Each level after a page's first pushes one entry; a page that had none took its first
  // level without one.
  std::vector<int32_t> added(pages.Count(), 0);
  for (uint32_t i = mark.entries; i < undopages.Count(); ++i) {
    const int32_t p = undopages[i];
    if (p >= 0 && static_cast<size_t>(p) < added.size()) ++added[static_cast<size_t>(p)];
  }
  for (uint32_t i = 0; i < pages.Count() && i < mark.levels.size(); ++i) {
    TPageRec& page = pages[i];
    const int32_t n = added[i] + (mark.levels[i] == 0 && page.undolevels > 0 ? 1 : 0);
    if (n == 0) continue;
    SettleUndoSnapshot(page);
    // Levels dropped off the bottom while the pass ran stay dropped; the top n are the pass's.
    const int32_t keep = std::max(0, page.undolevels - n);
    for (int32_t k = keep; k < page.undolevels; ++k) {
      const auto slot = static_cast<size_t>(k);
      page.undodata[slot] = {};
      page.undolen[slot] = 0;
      if (page.undoannots[slot]) FreeAcomList(*page.undoannots[slot]);
      page.undoannots[slot].reset();
    }
    page.undolevels = keep;
  }
  while (undopages.Count() > mark.entries) undopages.Delete(static_cast<int32_t>(undopages.Count() - 1));
  UndoAvailable(undopages.Count() > 0);
}

}  // namespace vellumor
