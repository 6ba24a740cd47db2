// Regenerating a page's content from its object list: every object becomes a block of operators
// that stands by itself, so a content the viewer could follow only in part comes back clean.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FileTokens.h"
#include "core/FlatePacking.h"
#include "core/Helpers.h"
#include "document/Document.h"
#include "document/UndoPacking.h"
#include "images/DepthPromotion.h"
#include "interpret/ContentScan.h"
#include "interpret/RunObjectSink.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/PageObjectsHold.h"

namespace vellumor {

namespace {

constexpr const char* kEol = "\r\n";

// The text packed here from `length` bytes, unpacked: anything else is memory gone bad.
std::vector<uint8_t> UnpackedText(const std::vector<uint8_t>& packed, size_t length) {
  std::vector<uint8_t> text(length);
  uLongf n = static_cast<uLongf>(length);
  if (uncompress(text.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || n != length)
    throw std::bad_alloc();
  return text;
}

// The new content of a page in pieces, joined once at the end: a growing buffer held its old and
// its doubled block at once, three times the content at its last step. The first piece has the
// room the caller expects (most pages' text fits it, and is then taken without a copy); the
// others double from there up to a quarter of a megabyte.
class TChunkedBytes {
 public:
  size_t firstpiece = size_t{1} << 16;
  // A text that grows past a megabyte is packed (as the save packs it) while it is written, each
  // piece once it is full (pieces never move: each is made whole at once), and let go once
  // packed. Shorter ones are left to the undo level's workers, which pack several pages at once.
  bool packwhilewriting = false;
  // The text is expected to pass the megabyte (its page's old content is a third of that or
  // more): its pieces are packed from the first on, so the last ones are not all left for the
  // end. Should it stay shorter, what was packed is dropped.
  bool expectlong = false;

  void append(const char* s, size_t n) {
    if (n == 0) return;
    if (n <= room_) {
      std::memcpy(at_, s, n);
      at_ += n;
      room_ -= n;
      size_ += n;
      return;
    }
    while (n > 0) {
      if (room_ == 0) NextPiece();
      const size_t part = std::min(n, room_);
      std::memcpy(at_, s, part);
      at_ += part;
      room_ -= part;
      size_ += part;
      s += part;
      n -= part;
    }
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void push_back(char c) { append(&c, 1); }
  size_t size() const { return size_; }
  void swap(TChunkedBytes& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(size_, other.size_);
    std::swap(at_, other.at_);
    std::swap(room_, other.room_);
    std::swap(packwhilewriting, other.packwhilewriting);
    std::swap(expectlong, other.expectlong);
    std::swap(released_, other.released_);
    spare_.swap(other.spare_);
    std::swap(releasedbytes_, other.releasedbytes_);
    packer_.swap(other.packer_);
  }
  // The bytes in one buffer; each piece goes as soon as it is copied (a single piece is taken as
  // it is). With a packer, packed takes what it made of them (empty when it failed), and then the
  // pieces are let go unjoined: the packed bytes stand for them, `length` long unpacked.
  std::vector<uint8_t> Take(std::vector<uint8_t>* packed = nullptr, size_t* length = nullptr) {
    CloseLastPiece();
    std::vector<uint8_t> all;
    if (packer_ && size_ < kChunk) packer_.reset();  // short after all: left unpacked, as any short text
    if (packer_) {
      if (!chunks_.empty()) packer_->Feed(chunks_.back().data(), chunks_.back().size());
      std::vector<uint8_t> made = packer_->Finish();
      packer_.reset();
      // Pieces already let go can only come back from the packed bytes.
      if (released_ > 0 && made.empty()) throw std::bad_alloc();
      if (packed && length && !made.empty()) {
        *packed = std::move(made);
        *length = size_;
        Clear();
        return all;
      }
      if (released_ > 0) {
        all = UnpackedText(made, size_);
        Clear();
        return all;
      }
    }
    if (chunks_.size() == 1) {
      all = std::move(chunks_[0]);
      // A page's text is held until the save: room it did not take goes back.
      if (all.capacity() - all.size() > all.size() / 8) all.shrink_to_fit();
    } else if (size_ < kChunk || !JoinPacked(all)) {
      all.reserve(size_);
      for (std::vector<uint8_t>& c : chunks_) {
        all.insert(all.end(), c.begin(), c.end());
        std::vector<uint8_t>().swap(c);
      }
    }
    Clear();
    return all;
  }

 private:
  void Clear() {
    chunks_.clear();
    spare_.clear();
    size_ = 0;
    released_ = releasedbytes_ = 0;
  }
  // Pieces the packer has packed for good go at once: a long page's text is otherwise held whole
  // beside its packed bytes until the end. The piece being written is never among them.
  void ReleasePacked() {
    const size_t settled = packer_->Settled();
    while (released_ + 1 < chunks_.size() && releasedbytes_ + chunks_[released_].size() <= settled) {
      std::vector<uint8_t>& piece = chunks_[released_++];
      releasedbytes_ += piece.size();
      // A whole piece is written again as a later one: its room is neither taken nor cleared anew.
      if (piece.size() == kPiece && spare_.size() < kSparePieces) spare_.push_back(std::move(piece));
      std::vector<uint8_t>().swap(piece);
    }
  }

  // Joining the pieces by copying holds the text twice at once (the pieces and their join), which
  // for a long page was the peak of a command rewriting many pages. The pieces are packed instead
  // (the fastest level: a text shrinks tenfold), each let go once packed, and unpacked into the
  // joined buffer, each block of packed bytes let go once unpacked. False, with the pieces as
  // they were, when zlib cannot start; past that only memory running out can stop it.
  bool JoinPacked(std::vector<uint8_t>& all) {
    struct TStreams {
      z_stream deflating{}, inflating{};
      bool deflates = false, inflates = false;
      ~TStreams() {
        if (deflates) deflateEnd(&deflating);
        if (inflates) inflateEnd(&inflating);
      }
    } streams;
    z_stream& z = streams.deflating;
    if (size_ > std::numeric_limits<uInt>::max() || deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    streams.deflates = true;
    constexpr size_t kBlock = size_t{1} << 16;
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t k = 0; k < chunks_.size(); ++k) {
      const bool last = k + 1 == chunks_.size();
      z.next_in = chunks_[k].data();
      z.avail_in = static_cast<uInt>(chunks_[k].size());  // a piece is at most a few megabytes
      for (;;) {
        if (z.avail_out == 0) {
          blocks.emplace_back(kBlock);
          z.next_out = blocks.back().data();
          z.avail_out = static_cast<uInt>(kBlock);
        }
        const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_out == 0)) {
          if (!last && z.avail_in == 0) break;  // the piece is used up
          throw std::bad_alloc();
        }
        if (!last && z.avail_in == 0 && z.avail_out != 0) break;
      }
      std::vector<uint8_t>().swap(chunks_[k]);
    }
    blocks.back().resize(kBlock - z.avail_out);
    all.resize(size_);
    z_stream& u = streams.inflating;
    if (inflateInit(&u) != Z_OK) throw std::bad_alloc();
    streams.inflates = true;
    u.next_out = all.data();
    u.avail_out = static_cast<uInt>(size_);
    int status = Z_OK;
    for (std::vector<uint8_t>& b : blocks) {
      u.next_in = b.data();
      u.avail_in = static_cast<uInt>(b.size());
      status = inflate(&u, Z_NO_FLUSH);
      std::vector<uint8_t>().swap(b);
      if (status != Z_OK && status != Z_STREAM_END) break;
    }
    // The bytes were packed here from size_ bytes: anything else is memory gone bad.
    if (status != Z_STREAM_END || u.total_out != size_) throw std::bad_alloc();
    return true;
  }

  // The last piece is written through at_ with its whole room made at once; its size is cut to
  // what was written when the next one starts or the text is taken.
  void CloseLastPiece() {
    if (!chunks_.empty()) chunks_.back().resize(chunks_.back().size() - room_);
    at_ = nullptr;
    room_ = 0;
  }
  void NextPiece() {
    CloseLastPiece();
    if (!packer_ && packwhilewriting && (size_ >= kChunk || expectlong)) {
      packer_ = std::make_unique<TFlatePackingWhileWriting>(expectlong);
      for (const std::vector<uint8_t>& c : chunks_) packer_->Feed(c.data(), c.size());
    } else if (packer_ && !chunks_.empty()) {
      packer_->Feed(chunks_.back().data(), chunks_.back().size());
      ReleasePacked();
    }
    const size_t room = chunks_.empty() ? std::max(firstpiece, kFirstChunk) : std::clamp(size_, kFirstChunk, kPiece);
    if (room == kPiece && !spare_.empty()) {
      chunks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    } else {
      chunks_.emplace_back(room);
    }
    at_ = chunks_.back().data();
    room_ = room;
  }

  static constexpr size_t kFirstChunk = size_t{1} << 16;
  static constexpr size_t kChunk = size_t{1} << 20;
  // The last piece's room is made whole at once: a smaller one leaves less of it unwritten.
  static constexpr size_t kPiece = size_t{1} << 18;
  std::vector<std::vector<uint8_t>> chunks_;
  static constexpr size_t kSparePieces = 4;
  std::vector<std::vector<uint8_t>> spare_;  // whole pieces let go once packed, for the next ones
  size_t size_ = 0;
  size_t released_ = 0, releasedbytes_ = 0;  // leading pieces let go once packed, and their bytes
  std::unique_ptr<TFlatePackingWhileWriting> packer_;
  uint8_t* at_ = nullptr;  // where the last piece is written next
  size_t room_ = 0;        // bytes left there
};

// Room for `bytes` more: grown geometrically (an exact reserve per picture copied the whole text
// each time). Pieces need none.
void ReserveMore(std::string& out, size_t bytes) {
  if (out.capacity() - out.size() < bytes) out.reserve(std::max(out.size() + bytes, 2 * out.capacity()));
}
void ReserveMore(TChunkedBytes&, size_t) {}

// The new content text of a page, appended piece by piece. A page repeats few distinct numbers
// and colours (a book's pages: the same font sizes, scales and black thousands of times), so
// each is formatted once and then copied.
template <class Buf>
class TRegenText {
 public:
  Buf out;

  void Raw(std::string_view s) { out.append(s); }
  void Eol() { out.append(kEol); }
  void Line(std::string_view s) {
    out.append(s);
    out.append(kEol);
  }
  // A number of paths and colours: 15 significant digits of the 32-bit value, no exponent.
  void Plain(double v) { out.append(PlainNumberText(static_cast<float>(v))); }
  // A number of text matrices: 17 decimals.
  void Transform(double v) { out.append(TransformNumberView(v)); }
  void Matrix(const TMatrixx& m) {
    Plain(m.a), Sp(), Plain(m.b), Sp(), Plain(m.c), Sp(), Plain(m.d), Sp(), Plain(m.e), Sp(), Plain(m.f);
  }
  void Sp() { out.push_back(' '); }
  // The colour operator text of (colour, stroking) as the document's colour modes give it.
  template <typename Make>
  void Color(uint32_t col, bool gross, const Make& make) {
    const uint64_t key = (static_cast<uint64_t>(col) << 1) | (gross ? 1u : 0u);
    auto it = colors_.find(key);
    if (it == colors_.end()) it = colors_.emplace(key, make()).first;
    out.append(it->second);
  }

 private:
  std::unordered_map<uint64_t, std::string> colors_;
};

// The path segments as operators, line by line (see PathSegmentsText).
template <class Buf>
void AppendPathSegments(TRegenText<Buf>& t, const TPathList& path) {
  bool firstmove = true;
  for (uint32_t s = 0; s < path.Count(); ++s) {
    const TPathPoint& p = path[s];
    if (p.closep) {
      t.Line("h");
    } else if (p.drawn) {
      t.Plain(std::fabs(p.slw));
      t.Line(" w");
      t.Plain(p.cx1), t.Sp(), t.Plain(p.cy1), t.Sp(), t.Plain(p.cx2), t.Sp(), t.Plain(p.cy2), t.Sp();
      t.Plain(p.x2), t.Sp(), t.Plain(p.y2);
      t.Line(" c");
    } else {
      if (firstmove) {
        firstmove = false;
        t.Raw(std::to_string(p.cap));
        t.Line(" J");
        t.Raw(std::to_string(p.join));
        t.Line(" j");
        if (!p.dash.empty()) {
          t.Raw("[");
          for (float d : p.dash) t.Plain(d), t.Sp();
          t.Raw("]");
          t.Raw(std::to_string(p.dashphase));
          t.Line(" d");
        }
      }
      t.Plain(p.x2), t.Sp(), t.Plain(p.y2);
      t.Line(" m");
    }
  }
}

std::string Narrow(const std::u16string& s) { return WideToByteString(s); }

// The operand in front of the operator at pos (the shading name of "sh"); empty when there is none.
std::string OperandBefore(const std::vector<uint8_t>& content, int32_t pos) {
  int64_t end = 0;
  const int64_t start = NameOperandStart(content, pos, &end);
  if (start < 0) return {};
  return std::string(content.begin() + start, content.begin() + end);
}

// A marked-content sequence of the old content that must stay around what it held: one whose
// properties carry /ActualText (the text a reader takes for what the sequence draws: flags and
// ligatures drawn as pictures or glyphs without Unicode), or an optional-content one (/OC: the
// layer that shows or hides it).
struct TKeptSpan {
  int32_t start = 0, end = 0;  // from the first operand of BDC to EMC
  std::string open;            // the BDC operator with its operands, as they were
  bool actualtext = false;
  bool written = false;
};

bool OptionalContentTag(std::string_view open) {
  return open.size() > 3 && open.substr(0, 3) == "/OC" && (IsFileWhite(static_cast<uint8_t>(open[3])) || open[3] == '/');
}

std::vector<TKeptSpan> KeptSpans(TPdfFile& scratch, const std::vector<uint8_t>& content) {
  std::vector<TKeptSpan> spans;
  std::vector<TKeptSpan> open;
  int32_t operands = -1;
  ForEachContentToken(scratch, content.data(), static_cast<int32_t>(content.size()),
                      [&](std::string_view token, int32_t offset, bool isoperator) {
                        if (!isoperator) {
                          if (operands < 0) operands = offset;
                          return;
                        }
                        if ((token == "BDC" || token == "BMC") && operands >= 0) {
                          const auto from = content.begin() + operands;
                          open.push_back({operands, 0, std::string(from, content.begin() + offset + 3), false, false});
                        } else if (token == "EMC" && !open.empty()) {
                          TKeptSpan span = std::move(open.back());
                          open.pop_back();
                          span.end = offset;
                          span.actualtext = span.open.find("/ActualText") != std::string::npos;
                          if (span.actualtext || OptionalContentTag(span.open)) spans.push_back(std::move(span));
                        }
                        operands = -1;
                      });
  return spans;
}

// The innermost span around a position. Marked content nests, so the spans (ordered by their
// start) form a tree: the innermost span around pos is the last one starting at or before it, or
// the nearest of that span's enclosing spans that reaches past pos. A page whose every run has
// its own sequence asks once per object, so a walk over all spans would be quadratic.
class TSpanFinder {
 public:
  explicit TSpanFinder(const std::vector<TKeptSpan>& spans) : spans_(spans) {
    order_.resize(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) order_[i] = static_cast<int32_t>(i);
    std::stable_sort(order_.begin(), order_.end(), [&spans](int32_t a, int32_t b) {
      return spans[static_cast<size_t>(a)].start < spans[static_cast<size_t>(b)].start;
    });
    place_.resize(order_.size());
    for (size_t k = 0; k < order_.size(); ++k) place_[static_cast<size_t>(order_[k])] = static_cast<int64_t>(k);
    enclosing_.assign(order_.size(), -1);
    std::vector<size_t> open;
    for (size_t k = 0; k < order_.size(); ++k) {
      const TKeptSpan& span = Placed(k);
      while (!open.empty() && Placed(open.back()).end <= span.start) open.pop_back();
      if (!open.empty()) enclosing_[k] = static_cast<int64_t>(open.back());
      open.push_back(k);
    }
  }

  // The index of the innermost span with start <= pos < end; -1 when none is.
  int32_t At(int32_t pos) const {
    auto after = std::upper_bound(order_.begin(), order_.end(), pos, [this](int32_t p, int32_t i) {
      return p < spans_[static_cast<size_t>(i)].start;
    });
    int64_t k = static_cast<int64_t>(after - order_.begin()) - 1;
    while (k >= 0 && !(pos < Placed(static_cast<size_t>(k)).end)) k = enclosing_[static_cast<size_t>(k)];
    return k < 0 ? -1 : order_[static_cast<size_t>(k)];
  }

  // The index of the span directly around span i; -1 when none is.
  int32_t Around(int32_t i) const {
    const int64_t k = enclosing_[static_cast<size_t>(place_[static_cast<size_t>(i)])];
    return k < 0 ? -1 : order_[static_cast<size_t>(k)];
  }

 private:
  const TKeptSpan& Placed(size_t k) const { return spans_[static_cast<size_t>(order_[k])]; }

  const std::vector<TKeptSpan>& spans_;
  std::vector<int32_t> order_;     // span indices by start
  std::vector<int64_t> place_;     // per span index: its place in order_
  std::vector<int64_t> enclosing_;  // per place in order_: the place of the span around it, or -1
};

// The painting operator of a path, without the clip operator that came before it.
std::string PaintOperator(const std::u16string& textcommand) {
  const std::string text = Narrow(textcommand);
  const size_t blank = text.find_last_of(' ');
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

template <class Buf>
bool AppendInlineImage(Buf& out, const ttext& o) {
  if (!o.bilddi || !o.bilddi->poi) return false;
  if (o.imask && DibBitCount(*o.bilddi) == 1) {
    // A stencil stays a stencil, painted in its fill colour: its samples as they were read,
    // top row first (the bitmap holds them bottom-up).
    const dib& mask = *o.bilddi;
    const int32_t w = DibWidth(mask), h = DibHeight(mask);
    if (w < 1 || h < 1) return false;
    TRegenText<Buf> t;
    t.out.swap(out);
    t.Line(" q");
    const uint32_t c = o.col2;
    t.Plain((c & 0xFF) / 255.0), t.Sp(), t.Plain(((c >> 8) & 0xFF) / 255.0), t.Sp(), t.Plain(((c >> 16) & 0xFF) / 255.0);
    t.Line(" rg");
    t.Matrix(o.matrix0);
    t.Line(" cm");
    t.Raw("BI /IM true /W ");
    t.Raw(std::to_string(w));
    t.Raw(" /H ");
    t.Raw(std::to_string(h));
    t.Raw(o.inverted ? " /BPC 1 /D [1 0] ID " : " /BPC 1 ID ");
    const size_t rowbytes = (static_cast<size_t>(w) + 7) / 8;
    for (int32_t y = h - 1; y >= 0; --y) t.out.append(reinterpret_cast<const char*>(DibRow(mask, y)), rowbytes);
    t.Raw("\n\rEI\n\r");
    t.Line(" Q");
    t.out.swap(out);
    return true;
  }
  dib copy = *o.bilddi;
  if (DibBitCount(copy) != 24) DepthUpTo(copy, 24);
  if (!copy.poi || DibBitCount(copy) != 24) return false;
  const int32_t w = DibWidth(copy), h = DibHeight(copy);
  TRegenText<Buf> t;
  t.out.swap(out);
  t.Line(" q");
  t.Matrix(o.matrix0);
  t.Line(" cm");
  t.Raw("BI /CS /RGB /W ");
  t.Raw(std::to_string(w));
  t.Raw(" /H ");
  t.Raw(std::to_string(h));
  t.Raw(" /BPC 8 ID ");
  ReserveMore(t.out, static_cast<size_t>(w) * static_cast<size_t>(h) * 3 + 16);
  // Rows are held bottom-up with blue first.
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint8_t* row = DibRow(copy, y);
    for (int32_t x = 0; x < w; ++x) {
      const char rgb[3] = {static_cast<char>(row[3 * x + 2]), static_cast<char>(row[3 * x + 1]),
                           static_cast<char>(row[3 * x])};
      t.out.append(rgb, 3);
    }
  }
  t.Raw("\n\rEI\n\r");
  t.Line(" Q");
  t.out.swap(out);
  return true;
}

}  // namespace

bool AppendInlineImageText(std::string& out, const ttext& o) { return AppendInlineImage(out, o); }

std::string PathSegmentsText(const TPathList& path) {
  TRegenText<std::string> t;
  AppendPathSegments(t, path);
  return std::move(t.out);
}

std::string TDocument::getColorCommand(uint32_t color, bool gross) const {
  TColorModes modes;
  modes.tocalrgb = tocalrgb;
  modes.toblack = toblack;
  modes.toyellow = toyellow;
  modes.tomagenta = tomagenta;
  modes.tocyan = tocyan;
  modes.toblackwhite = toblackwhite;
  modes.tograyscale = tograyscale;
  modes.usecmyk = usecmykcolors;
  modes.toblackwhitetreshold = toblackwhitetreshold;
  return ColorOperatorText(color, gross, modes, RGBTOCMYK);
}

namespace {

// The page's name for a pattern space over 1 (grey), 3 (RGB) or 4 (CMYK) components, which an
// uncoloured pattern is set in again; empty when it has none.
std::u16string UncolouredPatternSpace(const TDynaArray<TTColor>& colors, int32_t page, int32_t components) {
  if (components != 1 && components != 3 && components != 4) return {};
  for (uint32_t i = 0; i < colors.Count(); ++i) {
    const TTColor& c = colors[i];
    if (c.kind != 4 || c.ikind != components || !c.pages) continue;
    for (uint32_t u = 0; u < c.pages->Count(); ++u)
      if ((*c.pages)[u].page == page) return (*c.pages)[u].name;
  }
  return {};
}

}  // namespace

bool TDocument::DeInterPretPage(int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count() || interpretingnow) return false;
  // Content that was never decoded has no objects to stand for it: it stays as it is.
  if (!pages[static_cast<uint32_t>(apag)].contentdecoded) return false;
  const int32_t pagenr = apag + 1;
  const auto index = static_cast<uint32_t>(apag);
  const bool held = PageObjectsHeld(*this, index);
  // Hidden layers make no objects when a page is interpreted for showing: the page is read with
  // every layer shown, and the objects it shows are made again at the end.
  const bool layers = ocgs.Count() > 0;

  // The new content from the old one (its marked-content sequences and shading names) and the
  // page's objects in order, which feed hands to the writer it is given.
  using TWriter = std::function<void(ttext&)>;
  // The new content packed as the save packs it, when it was (then the text is not joined), and
  // its length.
  std::vector<uint8_t> packed;
  size_t packedlength = 0;
  auto regenerate = [&](const std::vector<uint8_t>& old, const std::function<void(const TWriter&)>& feed) {
    packed.clear();
    packedlength = 0;
    TRegenText<TChunkedBytes> t;
    t.out.firstpiece = std::min(old.size() + old.size() / 2, size_t{4} << 20);
    // A repair packs each page's content for its undo level as the save packs it: a long one
    // while it is written, on a thread of its own, from its first megabyte on.
    t.out.packwhilewriting = TSavePackedSnapshots::PacksWhileWriting(*this);
    if (t.out.packwhilewriting) t.out.firstpiece = std::min<size_t>(t.out.firstpiece, size_t{1} << 20);
    t.out.expectlong = t.out.packwhilewriting && old.size() >= kFlateWholeBytes / 3;
    if (t.out.expectlong) t.out.firstpiece = std::min<size_t>(t.out.firstpiece, size_t{1} << 18);
    auto gsline = [&](const ttext& o) {
      if (o.gstatename.empty()) return;
      t.Raw(Narrow(o.gstatename));
      t.Line(" gs");
    };
    // Calibrated colours are operands of sc and SC in the space set once at the start. A pattern
    // replaces that space (for its side only) until the Q of a q around it, so the next plain
    // colour of that side sets the space again first.
    struct TCalibratedSpaces {
      bool fill = true, stroke = true;
    };
    TCalibratedSpaces calibrated;
    std::vector<TCalibratedSpaces> savedspaces;
    // A coloured pattern is named again (its space is the page's, which paths are written in); an
    // uncoloured one with its colour in the page's pattern space for it, except where every colour
    // goes calibrated; other colours go through the colour operator text.
    auto colorof = [&](uint32_t col, int32_t pat, bool gross, int32_t patcomp, uint32_t patcol) {
      bool& incalibrated = gross ? calibrated.stroke : calibrated.fill;
      if (pat > 0 && static_cast<uint32_t>(pat) <= patterns.Count()) {
        const TPatternRec& p = patterns[static_cast<uint32_t>(pat - 1)];
        const bool named = !p.name.empty() && (p.page == apag || p.page == -1);
        if (named && p.painttype != 2) {
          t.Raw(gross ? "/Pattern CS " : "/Pattern cs ");
          t.Raw(Narrow(p.name));
          t.Raw(gross ? " SCN" : " scn");
          incalibrated = false;
          return;
        }
        const std::u16string space =
            named && p.painttype == 2 && !tocalrgb ? UncolouredPatternSpace(colors, apag, patcomp) : u"";
        if (!space.empty()) {
          t.Raw(Narrow(space));
          t.Raw(gross ? " CS " : " cs ");
          // Grey, RGB or CMYK component bytes in order (the interpreter's pattern colour).
          for (int32_t k = 0; k < patcomp; ++k) t.Plain(((patcol >> (8 * k)) & 0xFF) / 255.0), t.Sp();
          t.Raw(Narrow(p.name));
          t.Raw(gross ? " SCN" : " scn");
          incalibrated = false;
          return;
        }
      }
      if (tocalrgb && !incalibrated) t.Raw(gross ? "/calrgb45643 CS " : "/calrgb45643 cs ");
      incalibrated = true;
      t.Color(col, gross, [&] { return getColorCommand(col, gross); });
    };
    auto colorpair = [&](const ttext& o) {
      colorof(o.col2, o.pat0, false, o.pat0comp, o.pat0col);
      t.Eol();
      colorof(o.col1, o.pat1, true, o.pat1comp, o.pat1col);
      t.Eol();
    };
    if (tocalrgb) t.Line("/calrgb45643 CS /calrgb45643 cs");

    // Objects keep the /ActualText and /OC sequences around them: objects of one sequence share
    // one BDC ... EMC (nested ones inside it), which closes before a q or Q of a clip (marked
    // content and saved states stay nested). An /ActualText sequence is not opened twice (its text
    // would be read twice); a layer's is opened again wherever its objects go on. Content that
    // names neither has no such sequence, and is not read token by token for one.
    auto names = [&old](std::string_view key) {
      return std::search(old.begin(), old.end(), key.begin(), key.end()) != old.end();
    };
    std::vector<TKeptSpan> spans;
    if (names("/ActualText") || names("/OC")) spans = KeptSpans(*this, old);
    const TSpanFinder spanat(spans);
    std::vector<int32_t> openspans;  // outermost first
    auto innermost = [&openspans] { return openspans.empty() ? -1 : openspans.back(); };
    auto enter = [&](int32_t span) {
      // An /ActualText sequence inside another is written on its own (its text stands for the
      // objects); layers always go around.
      std::vector<int32_t> chain;
      for (int32_t s = span; s >= 0; s = spanat.Around(s))
        if (chain.empty() || !spans[static_cast<size_t>(s)].actualtext) chain.push_back(s);
      std::reverse(chain.begin(), chain.end());
      size_t same = 0;
      while (same < openspans.size() && same < chain.size() && openspans[same] == chain[same]) ++same;
      while (openspans.size() > same) {
        t.Line("EMC");
        openspans.pop_back();
      }
      for (size_t k = same; k < chain.size(); ++k) {
        TKeptSpan& s = spans[static_cast<size_t>(chain[k])];
        if (s.actualtext && s.written) break;
        s.written = true;
        t.Line(s.open);
        openspans.push_back(chain[k]);
      }
    };

    auto write = [&](ttext& o) {
      if (!spans.empty()) {
        const int32_t span = o.objtyp == kObjPath && (o.saveclippath || o.restoreclippath) ? -1 : spanat.At(o.streampos);
        if (o.objtyp == kObjText || span != innermost()) enter(span);
      }
      switch (o.objtyp) {
        case kObjText: {
          if (o.fontnr < 0 || static_cast<uint32_t>(o.fontnr) >= fonts.Count() || !o.textobj || o.textobj->ntext.empty())
            break;
          const TFontRec& font = fonts[static_cast<uint32_t>(o.fontnr)];
          const std::u16string* name = &font.resname;
          // A font read from the file may go by another name on this page.
          if (font.dicttext.empty() && font.usepages && font.resnames)
            for (uint32_t u = 0; u < font.usepages->Count() && u < font.resnames->Count(); ++u)
              if ((*font.usepages)[u] == apag) {
                name = &(*font.resnames)[u];
                break;
              }
          if (name->empty()) break;
          TTextObj& run = *o.textobj;
          if (maketextvisible) run.rendermode = 0;
          const double off = run.startx;
          const TMatrixx& m = o.matrix0;
          const double e = m.e + off * m.a, f = m.f + off * m.b;
          // A negative size turns the glyphs over: it is written as it was read.
          const float size = o.fsizeisnegativ ? -o.fsizeTf : o.fsizeTf;
          const TCalibratedSpaces beforetext = calibrated;
          t.Line("q");
          gsline(o);
          t.Matrix(o.matrix1);
          t.Line(" cm");
          t.Line("BT");
          t.Transform(m.a), t.Sp(), t.Transform(m.b), t.Sp(), t.Transform(m.c), t.Sp(), t.Transform(m.d), t.Sp();
          t.Transform(e), t.Sp(), t.Transform(f);
          t.Line(" Tm");
          colorpair(o);
          t.Plain(run.wordspace);
          t.Line(" Tw");
          t.Plain(run.hscale);
          t.Line(" Tz");
          t.Plain(run.charspace);
          t.Line(" Tc");
          t.Raw(std::to_string(run.rendermode));
          t.Line(" Tr");
          t.Plain(run.rise);
          t.Line(" Ts");
          t.Raw(Narrow(*name));
          t.Sp();
          t.Plain(size);
          t.Line(" Tf");
          const TCodeForm form = CodeFormOf(font);
          t.Raw("[");
          t.Raw(TextArrayElements(run.ntext, form == TCodeForm::codepage ? std::vector<float>() : o.gwids, form, &font));
          t.Line("]TJ");
          t.Line("ET Q");
          calibrated = beforetext;
          break;
        }
        case kObjPicture: {
          if (o.bildnr == -1 || o.bildnr == -2) {
            AppendInlineImage(t.out, o);
            break;
          }
          if (o.textcommand.empty()) break;
          t.Line(" q");
          gsline(o);
          const uint32_t c = o.col2;
          // The fill colour paints a stencil mask: a colour conversion converts it as any fill.
          if (!tocalrgb && (tograyscale || toblackwhite || usecmykcolors || toblack || tocyan || tomagenta || toyellow)) {
            t.Color(c, false, [&] { return getColorCommand(c, false); });
            t.Eol();
          } else {
            t.Plain((c & 0xFF) / 255.0), t.Sp(), t.Plain(((c >> 8) & 0xFF) / 255.0), t.Sp();
            t.Plain(((c >> 16) & 0xFF) / 255.0);
            t.Line(" rg");
          }
          t.Matrix(o.matrix0);
          t.Line(" cm");
          t.Raw(Narrow(o.textcommand));
          t.Line(" Do Q");
          break;
        }
        case kObjPath: {
          if (o.saveclippath) {
            t.Raw("q ");
            savedspaces.push_back(calibrated);
            break;
          }
          if (o.restoreclippath) {
            t.Raw("Q ");
            // A Q without its q restores nothing.
            if (!savedspaces.empty()) {
              calibrated = savedspaces.back();
              savedspaces.pop_back();
            }
            break;
          }
          if (!o.path) break;
          const std::string paint = PaintOperator(o.textcommand);
          // A clip stays in force until the Q that ends its q, as it did in the old content; a
          // path that only clips writes its outline and "W n".
          const char* clip = o.setclip == 2 ? "W* " : o.setclip == 1 ? "W " : "";
          if (paint == "n" && !*clip) break;
          if (o.issh) {
            const std::string shading = OperandBefore(old, o.streampos);
            if (shading.empty()) break;
            gsline(o);
            t.Line(" q");
            t.Matrix(o.matrix0);
            t.Line(" cm");
            t.Raw(shading);
            t.Line(" sh Q");
            t.Eol();
            break;
          }
          colorpair(o);
          gsline(o);
          AppendPathSegments(t, *o.path);
          t.Raw(clip);
          t.Line(paint);
          break;
        }
        default: break;
      }
    };
    feed(write);
    enter(-1);
    return t.out.Take(&packed, &packedlength);
  };

  std::vector<uint8_t> made;
  bool written = false;
  if (!held && !layers) {
    // Objects made only for this are written as the run makes them and freed batch by batch: a
    // page of tens of thousands of paths never holds its whole list.
    TPageRec& page = pages[index];
    const bool splitbefore = page.formssplit;
    bool whole = false, taken = false;
    made = regenerate(page.content.Bytes(), [&](const TWriter& write) {
      SetNextRunObjectSink(*this, [&write](TDynaArray<ttext>& batch) {
        for (uint32_t i = 0; i < batch.Count(); ++i) write(batch[i]);
      });
      whole = InterpretPageForCommand(*this, index);
      taken = !TakeRunObjectSink(*this);
    });
    if (!whole) return false;
    // Forms split into the content while it was read change the bytes the objects point into:
    // the page is written again from the joined content's list. So is a page whose run kept its
    // objects in the list.
    written = taken && pages[index].formssplit == splitbefore;
    if (!written) std::vector<uint8_t>().swap(made);
  }
  if (!written) {
    if (!held || layers) {
      alllayersvisible = layers;
      const bool whole = InterpretPageForCommand(*this, index);
      alllayersvisible = false;
      if (!whole) {
        if (held) InterpretPageForCommand(*this, index);
        return false;
      }
    }
    made = regenerate(pages[index].content.Bytes(), [&](const TWriter& write) {
      for (uint32_t i = 0; i < texte.Count(); ++i)
        if (texte[i].page == pagenr) write(texte[i]);
    });
  }
  TPageRec& page = *pages.GetObject(index);
  if (!packed.empty() && !held) {
    // Held packed until it is next read: the undo level and the save take these bytes as they
    // are, and joining the text's pieces cost more than writing them.
    page.contentlen = static_cast<int32_t>(packedlength);
    page.content.AssignPacked(std::move(packed), packedlength);
  } else {
    // A shown page's objects are made again from the text at once: unpacked, which is cheaper
    // than joining the pieces.
    if (!packed.empty()) made = UnpackedText(packed, packedlength);
    page.contentlen = static_cast<int32_t>(made.size());
    page.content = std::move(made);
    if (!packed.empty()) TSavePackedSnapshots::Offer(*this, page, std::move(packed));
  }
  page.changed = true;
  if (held && layers) InterpretPageForCommand(*this, index);
  return true;
}

int32_t TDocument::RegenerateAllPages(const std::function<bool(int32_t)>& nextpage) {
  const uint32_t count = pages.Count();
  int32_t done = 0;
  // Each new content is packed for its undo level as the save packs it: the save takes those bytes.
  const TSavePackedSnapshots packing(*this);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t pagenr = static_cast<int32_t>(i) + 1;
    if (nextpage && !nextpage(pagenr)) break;
    const bool held = PageObjectsHeld(*this, i);
    if (DeInterPretPage(static_cast<int32_t>(i))) {
      // Objects of a page the list did not hold would be given back at once: interpreting the
      // new content for them cost more than the regeneration. The undo level that run would
      // take is taken here; the page is interpreted when it is next shown.
      if (held)
        InterpretPageAgain(static_cast<int32_t>(i));
      else if (!donotsaveundointerpret)
        SaveForUndo(pagenr);
      pages[i].repaintneeded = true;
      ++done;
      SetStateToModified();
      RepaintView();
    }
    // A page interpreted only for this gives its objects back: the run holds one page's.
    if (!held) GiveBackPageObjects(*this, i);
    KeepResponsive();
  }
  return done;
}

}  // namespace vellumor
