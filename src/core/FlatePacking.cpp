#include "core/FlatePacking.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vellumor {

// Named, not anonymous: the packer's state holds these types.
namespace flatepacking {

constexpr size_t kWindowBytes = 32768;  // what a deflate back-reference reaches
// Small enough that the pieces a writer's last bytes fall in pack in about a millisecond once it
// is done (the last whole piece is cut only as the input passes its end), large enough that each
// piece's own block headers, flush and 32 KB of priming cost little.
constexpr size_t kPieceBytes = size_t{1} << 16;
// A writer ahead of the workers by more than this much input per worker packs pieces itself.
constexpr size_t kQueuedBytesPerWorker = size_t{1} << 18;

struct TSpan {
  const uint8_t* data = nullptr;
  size_t n = 0;
};

// One piece of a long input and, once packed, its raw deflate bytes and its own Adler-32 sum.
struct TPiece {
  std::vector<TSpan> spans;
  std::vector<uint8_t> window;  // the input just before the piece; empty for the first
  size_t length = 0;
  bool last = false;
  std::vector<uint8_t> packed;
  uLong adler = 1;
  bool ok = false;
  bool done = false;  // a worker has finished with it (under the packer's mutex)
};

// Threads beside the calling one: packing a megabyte at the default level takes a few times
// longer than writing it, so a few keep up with a writer.
unsigned PieceWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, 4u);
}

// Runs deflate over the input it holds until that is used up and the flush done (Z_FINISH: until
// the stream ends); out grows as needed, and is cut to what was written once the stream ends.
bool Drive(z_stream& z, std::vector<uint8_t>& out, int flush) {
  for (;;) {
    if (z.avail_out == 0) {
      const size_t used = out.size();
      out.resize(std::max<size_t>(2 * used, 4096));
      z.next_out = out.data() + used;
      z.avail_out = static_cast<uInt>(out.size() - used);
    }
    const int status = deflate(&z, flush);
    if (status == Z_STREAM_END) return true;
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
    if (flush != Z_FINISH && z.avail_in == 0 && z.avail_out != 0) return true;
    if (status == Z_BUF_ERROR && z.avail_out != 0) return false;
  }
}

// Feeds spans to a stream set up by the caller and ends it with flush; out holds what it wrote.
bool DeflateSpans(z_stream& z, const std::vector<TSpan>& spans, int flush, std::vector<uint8_t>& out,
                  size_t length) {
  out.resize(length / 4 + 256);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  bool good = true;
  for (size_t i = 0; good && i < spans.size(); ++i) {
    z.next_in = const_cast<Bytef*>(spans[i].data);
    z.avail_in = static_cast<uInt>(spans[i].n);
    good = Drive(z, out, i + 1 == spans.size() ? flush : Z_NO_FLUSH);
  }
  if (good && spans.empty()) good = Drive(z, out, flush);
  if (good) out.resize(out.size() - z.avail_out);
  return good;
}

void PackPieceOrThrow(TPiece& p) {
  p.ok = false;
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  bool good = p.window.empty() ||
              deflateSetDictionary(&z, p.window.data(), static_cast<uInt>(p.window.size())) == Z_OK;
  // Every piece but the last ends on a byte boundary without ending the stream, so the next
  // piece's bytes follow on.
  good = good && DeflateSpans(z, p.spans, p.last ? Z_FINISH : Z_SYNC_FLUSH, p.packed, p.length);
  deflateEnd(&z);
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const TSpan& s : p.spans) adler = adler32_z(adler, s.data, s.n);
  p.adler = adler;
  if (!good) {
    std::vector<uint8_t>().swap(p.packed);
    return;
  }
  // A long input's pieces wait for the last one: each keeps only what it packed to, and its
  // window only while it may have to be packed again.
  p.packed.shrink_to_fit();
  std::vector<uint8_t>().swap(p.window);
  p.ok = true;
}

// On a worker nothing may escape: a piece without room fails, and so does the whole packing.
void PackPiece(TPiece& p) noexcept {
  try {
    PackPieceOrThrow(p);
  } catch (...) {
    p.ok = false;
  }
}

// The input of at most a piece as compress2 packs it: one zlib stream at the default level.
bool PackWhole(const std::vector<TSpan>& spans, size_t length, std::vector<uint8_t>& out) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  const bool good = DeflateSpans(z, spans, Z_FINISH, out, length);
  deflateEnd(&z);
  if (!good) out.clear();
  return good;
}

// The pieces under one zlib header (the default level's, as compress2 writes it) and the sum of
// all of them; each piece's bytes go once copied.
bool JoinPieces(const std::vector<TPiece*>& pieces, std::vector<uint8_t>& out) {
  size_t total = 6;
  for (const TPiece* p : pieces) {
    if (!p->ok) return false;
    total += p->packed.size();
  }
  out.clear();
  out.reserve(total);
  out.push_back(0x78);
  out.push_back(0x9C);
  uLong adler = adler32(0L, Z_NULL, 0);
  for (TPiece* p : pieces) {
    out.insert(out.end(), p->packed.begin(), p->packed.end());
    std::vector<uint8_t>().swap(p->packed);
    adler = adler32_combine(adler, p->adler, static_cast<z_off_t>(p->length));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((adler >> shift) & 0xFF));
  return true;
}

// The last kWindowBytes of spans (which together hold at least that many).
std::vector<uint8_t> TailOf(const std::vector<TSpan>& spans) {
  std::vector<uint8_t> window(kWindowBytes);
  size_t left = kWindowBytes;
  for (size_t i = spans.size(); i-- > 0 && left > 0;) {
    const size_t take = std::min(left, spans[i].n);
    left -= take;
    std::copy(spans[i].data + spans[i].n - take, spans[i].data + spans[i].n, window.begin() + static_cast<std::ptrdiff_t>(left));
  }
  window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(left));
  return window;
}

}  // namespace flatepacking

using namespace flatepacking;

bool FlatePack(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  static const uint8_t kNothing = 0;
  if (n <= kFlateWholeBytes) return PackWhole({TSpan{n > 0 ? data : &kNothing, n}}, n, out);
  const size_t count = (n + kPieceBytes - 1) / kPieceBytes;
  std::vector<TPiece> pieces(count);
  std::vector<TPiece*> order;
  for (size_t k = 0; k < count; ++k) {
    TPiece& p = pieces[k];
    const size_t at = k * kPieceBytes;
    p.length = std::min(kPieceBytes, n - at);
    p.spans = {TSpan{data + at, p.length}};
    if (k > 0) p.window.assign(data + at - kWindowBytes, data + at);
    p.last = k + 1 == count;
    order.push_back(&p);
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k = next++; k < count; k = next++) PackPiece(pieces[k]);
  };
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() < std::min<size_t>(PieceWorkers(), count - 1)) helpers.emplace_back(work);
  } catch (...) {
    // Fewer threads: the calling thread packs what they would have.
  }
  work();
  for (std::thread& t : helpers) t.join();
  return JoinPieces(order, out);
}

struct TFlatePackingWhileWriting::TState {
  // The feeding thread's side: everything fed, and where the next piece starts in it.
  std::vector<TSpan> fed;
  size_t total = 0;
  size_t cursorspan = 0, cursorat = 0;
  std::vector<uint8_t> window;  // the input before the next piece
  std::deque<TPiece> pieces;    // in input order; a deque keeps them where the workers see them
  size_t settledpieces = 0;     // the leading pieces packed well
  size_t settledbytes = 0;      // their input

  // Shared with the workers.
  std::mutex mutex;
  std::condition_variable wake, settled;
  std::deque<TPiece*> queue;
  size_t unsettled = 0;
  bool closing = false;
  std::vector<std::thread> threads;
  unsigned workers = PieceWorkers();
  bool early = false;  // pieces are cut before the input passes kFlateWholeBytes

  // The next piece: from the cursor on, length bytes.
  TPiece& Cut(size_t length, bool last) {
    TPiece& p = pieces.emplace_back();
    p.length = length;
    p.last = last;
    p.window = std::move(window);
    for (size_t need = length; need > 0;) {
      const TSpan& s = fed[cursorspan];
      const size_t take = std::min(need, s.n - cursorat);
      p.spans.push_back(TSpan{s.data + cursorat, take});
      need -= take;
      cursorat += take;
      if (cursorat == s.n) {
        ++cursorspan;
        cursorat = 0;
      }
    }
    if (!last) window = TailOf(p.spans);
    return p;
  }

  void Hand(TPiece& p) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(&p);
      ++unsettled;
    }
    if (threads.size() < workers) {
      try {
        threads.emplace_back([this] { Work(); });
      } catch (...) {
        workers = static_cast<unsigned>(threads.size());  // Finish packs what is left
      }
    }
    wake.notify_one();
  }

  void PackTaken(TPiece& p) {
    PackPiece(p);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      p.done = true;
      --unsettled;
    }
    settled.notify_all();
  }

  // Packs queued pieces until the queue is empty (a worker: until closing).
  void Work(bool worker = true) {
    for (;;) {
      TPiece* p = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (worker) wake.wait(lock, [this] { return closing || !queue.empty(); });
        if (queue.empty()) return;
        p = queue.front();
        queue.pop_front();
      }
      PackTaken(*p);
    }
  }

  // A writer faster than the workers packs queued pieces itself: no more than a quarter megabyte
  // of input per worker waits to be packed.
  void CatchUp() {
    for (;;) {
      TPiece* p = nullptr;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (queue.size() * kPieceBytes <= std::max(workers, 1u) * kQueuedBytesPerWorker) return;
        p = queue.front();
        queue.pop_front();
      }
      PackTaken(*p);
    }
  }

  // Pieces no worker has taken are dropped; those being packed end before Stop returns.
  void DropQueued() {
    const std::lock_guard<std::mutex> lock(mutex);
    unsettled -= queue.size();
    queue.clear();
  }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      closing = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};

TFlatePackingWhileWriting::TFlatePackingWhileWriting(bool early) : state_(std::make_unique<TState>()) {
  state_->early = early;
}

TFlatePackingWhileWriting::~TFlatePackingWhileWriting() {
  if (!state_) return;
  state_->DropQueued();
  state_->Stop();
}

void TFlatePackingWhileWriting::Feed(const uint8_t* data, size_t n) {
  if (!state_ || n == 0) return;
  TState& s = *state_;
  s.fed.push_back(TSpan{data, n});
  s.total += n;
  // A piece goes once input reaches past its end (the one the input ends in is the last), and
  // only once the input is too long to be packed whole (an early packer's from the first).
  if (s.total <= kFlateWholeBytes && !s.early) return;
  while (s.total > (s.pieces.size() + 1) * kPieceBytes) s.Hand(s.Cut(kPieceBytes, false));
  s.CatchUp();
}

size_t TFlatePackingWhileWriting::Settled() {
  if (!state_) return 0;
  TState& s = *state_;
  // Only the feeding thread grows the deque, so walking it here is safe; the flags need the lock.
  // Input that may yet be packed whole stays.
  if (s.total <= kFlateWholeBytes) return 0;
  const std::lock_guard<std::mutex> lock(s.mutex);
  while (s.settledpieces < s.pieces.size() && s.pieces[s.settledpieces].done && s.pieces[s.settledpieces].ok)
    s.settledbytes += s.pieces[s.settledpieces++].length;
  return s.settledbytes;
}

std::vector<uint8_t> TFlatePackingWhileWriting::Finish() {
  if (!state_) return {};
  TState& s = *state_;
  std::vector<uint8_t> out;
  bool good = false;
  if (s.total <= kFlateWholeBytes) {
    s.DropQueued();  // pieces cut early are not wanted
    good = PackWhole(s.fed, s.total, out);
  } else {
    s.Hand(s.Cut(s.total - s.pieces.size() * kPieceBytes, true));
    s.Work(false);  // the calling thread helps with what is queued, then waits for the rest
    {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.settled.wait(lock, [&s] { return s.unsettled == 0; });
    }
    std::vector<TPiece*> order;
    for (TPiece& p : s.pieces) {
      // A worker's failure was memory running short at that moment: one more try here.
      if (!p.ok) PackPieceOrThrow(p);
      order.push_back(&p);
    }
    good = JoinPieces(order, out);
  }
  s.Stop();
  state_.reset();
  if (!good) out.clear();
  return out;
}

}  // namespace vellumor
