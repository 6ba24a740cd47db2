#include "fonts/EncodingCMap.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "core/Limits.h"
#include "core/PdfFile.h"

namespace vellumor {

namespace {

// A hexadecimal token "<...>": its value (the last eight digits) and its length in bytes.
bool HexCode(const std::string& token, uint32_t& value, uint8_t& bytes) {
  if (token.size() < 2 || token[0] != '<' || token[1] == '<') return false;
  value = 0;
  int digits = 0;
  for (size_t i = 1; i < token.size() && token[i] != '>'; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(token[i]))) continue;
    value = (value << 4) | static_cast<uint32_t>(TPdfFile::HexDigitValue(token[i]));
    ++digits;
  }
  if (digits == 0) return false;
  bytes = static_cast<uint8_t>(std::clamp((digits + 1) / 2, 1, 4));
  return true;
}

bool Number(const std::string& token, uint32_t& value) {
  if (token.empty() || token.size() > 10) return false;
  uint64_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// Byte i (from the first, of `bytes`) of a code.
uint32_t ByteOf(uint32_t code, int i, int bytes) { return (code >> (8 * (bytes - 1 - i))) & 0xFF; }

// A codespace range holds a code byte by byte: each byte within the bounds' bytes at its place.
bool Holds(const TEncodingCMap::TCodespace& r, uint32_t code) {
  for (int i = 0; i < r.bytes; ++i) {
    const uint32_t b = ByteOf(code, i, r.bytes);
    if (b < ByteOf(r.low, i, r.bytes) || b > ByteOf(r.high, i, r.bytes)) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<TEncodingCMap> TEncodingCMap::Parse(std::span<const uint8_t> text, std::string* usecmapname) {
  auto cmap = std::make_shared<TEncodingCMap>();
  if (usecmapname) usecmapname->clear();
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX - 1)) return cmap;
  TPdfFile f;
  f.fi = text.data();
  f.flen = static_cast<int32_t>(text.size());

  enum { kOutside, kCodespace, kCidRange, kCidChar, kNotdef } section = kOutside;
  std::vector<std::string> pending;  // the values of the entry being read
  std::string previous;
  bool full = false;
  while (f.fpos <= f.flen && !full) {
    const std::string token = f.ReadToken();
    if (token.empty()) continue;
    if (token == "begincodespacerange") {
      section = kCodespace;
    } else if (token == "begincidrange") {
      section = kCidRange;
    } else if (token == "begincidchar") {
      section = kCidChar;
    } else if (token == "beginnotdefrange" || token == "beginnotdefchar") {
      section = kNotdef;  // unmapped codes give CID 0 anyway
    } else if (token.starts_with("end") && section != kOutside) {
      section = kOutside;
    } else if (token == "usecmap") {
      if (usecmapname && previous.size() > 1 && previous[0] == '/') *usecmapname = previous.substr(1);
    } else if (token == "/WMode") {
      const std::string value = f.ReadToken();
      uint32_t w = 0;
      if (Number(value, w)) cmap->wmode_ = w == 1 ? 1 : 0;
    } else if (section != kOutside) {
      pending.push_back(token);
      uint32_t lo = 0, hi = 0, cid = 0;
      uint8_t lobytes = 1, hibytes = 1;
      switch (section) {
        case kCodespace:
          if (pending.size() < 2) break;
          if (HexCode(pending[0], lo, lobytes) && HexCode(pending[1], hi, hibytes))
            cmap->codespaces_.push_back({lo, hi, std::max(lobytes, hibytes)});
          pending.clear();
          break;
        case kCidRange:
          if (pending.size() < 3) break;
          if (HexCode(pending[0], lo, lobytes) && HexCode(pending[1], hi, hibytes) && Number(pending[2], cid) &&
              lo <= hi)
            cmap->ranges_.push_back({lo, hi, cid});
          pending.clear();
          break;
        case kCidChar:
          if (pending.size() < 2) break;
          if (HexCode(pending[0], lo, lobytes) && Number(pending[1], cid)) cmap->ranges_.push_back({lo, lo, cid});
          pending.clear();
          break;
        default:
          pending.clear();
          break;
      }
      if (cmap->ranges_.size() >= limits::kMaxCMapRanges) {
        limits::Tripped("MaxCMapRanges");
        full = true;
      }
    }
    if (section == kOutside) pending.clear();
    previous = token;
  }
  std::stable_sort(cmap->ranges_.begin(), cmap->ranges_.end(),
                   [](const TCidRange& a, const TCidRange& b) { return a.low < b.low; });
  cmap->wide_ = std::any_of(cmap->codespaces_.begin(), cmap->codespaces_.end(),
                            [](const TCodespace& r) { return r.bytes > 2; });
  return cmap;
}

std::shared_ptr<TEncodingCMap> TEncodingCMap::Identity(bool vertical) {
  auto cmap = std::make_shared<TEncodingCMap>();
  cmap->codespaces_.push_back({0, 0xFFFF, 2});
  cmap->identity_ = true;
  cmap->wmode_ = vertical ? 1 : 0;
  return cmap;
}

namespace {

// Where Debian installs Adobe's CMap resources, one folder per character collection.
constexpr const char* kCMapFolders[] = {"/usr/share/poppler/cMap"};

// A name taken from a file must not reach outside the folder: letters, digits, '-', '_', '.'
// and no leading dot.
bool PlainResourceName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

std::shared_ptr<const TEncodingCMap> ReadPredefined(const std::string& name, int depth) {
  namespace fs = std::filesystem;
  if (name == "Identity-H" || name == "Identity-V") return TEncodingCMap::Identity(name == "Identity-V");
  if (!PlainResourceName(name) || depth > limits::kMaxUseCMapDepth) return nullptr;
  for (const char* root : kCMapFolders) {
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path file = it->path() / name;
      if (!fs::is_regular_file(file, ec)) continue;
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string parent;
      std::shared_ptr<TEncodingCMap> cmap = TEncodingCMap::Parse(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &parent);
      if (!parent.empty() && parent != name) cmap->SetParent(ReadPredefined(parent, depth + 1));
      return cmap;
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const TEncodingCMap> TEncodingCMap::Predefined(std::string_view name) {
  // The resource files do not change while the program runs; Japanese ones are 100 KB and more.
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<const TEncodingCMap>, std::less<>> cache;
  const std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::shared_ptr<const TEncodingCMap> cmap = ReadPredefined(std::string(name), 0);
  cache.emplace(std::string(name), cmap);
  return cmap;
}

void TEncodingCMap::SetParent(std::shared_ptr<const TEncodingCMap> parent) {
  parent_ = std::move(parent);
  if (codespaces_.empty()) wide_ = parent_ && parent_->wide_;
}

const std::vector<TEncodingCMap::TCodespace>& TEncodingCMap::Codespaces() const {
  // The parent's codespaces serve a CMap that declares none of its own.
  const TEncodingCMap* c = this;
  for (int depth = 0; c && c->codespaces_.empty() && depth <= limits::kMaxUseCMapDepth; ++depth)
    c = c->parent_.get();
  static const std::vector<TCodespace> kTwoBytes = {{0, 0xFFFF, 2}};
  return c && !c->codespaces_.empty() ? c->codespaces_ : kTwoBytes;
}

size_t TEncodingCMap::NextCode(std::span<const uint8_t> bytes, size_t pos, uint32_t& code) const {
  code = 0;
  if (pos >= bytes.size()) return 0;
  const std::vector<TCodespace>& spaces = Codespaces();
  const size_t left = bytes.size() - pos;
  // The shortest code a codespace range holds (ISO 32000-1, 9.7.6.2).
  uint32_t value = 0;
  for (size_t n = 1; n <= 4 && n <= left; ++n) {
    value = (value << 8) | bytes[pos + n - 1];
    for (const TCodespace& r : spaces)
      if (static_cast<size_t>(r.bytes) == n && Holds(r, value)) {
        code = value;
        return n;
      }
  }
  // No range holds it: as many bytes as the shortest range whose first byte fits, else as the
  // shortest range; the code selects .notdef.
  size_t n = 0, shortest = 4;
  for (const TCodespace& r : spaces) {
    const size_t length = r.bytes;
    shortest = std::min(shortest, length);
    const uint32_t first = bytes[pos];
    if (first >= ByteOf(r.low, 0, r.bytes) && first <= ByteOf(r.high, 0, r.bytes) && (n == 0 || length < n))
      n = length;
  }
  if (n == 0) n = shortest;
  n = std::clamp<size_t>(n, 1, left);
  value = 0;
  for (size_t i = 0; i < n; ++i) value = (value << 8) | bytes[pos + i];
  code = value;
  return n;
}

bool TEncodingCMap::Lookup(uint32_t code, uint32_t& cid) const {
  const TEncodingCMap* c = this;
  for (int depth = 0; c && depth <= limits::kMaxUseCMapDepth; ++depth, c = c->parent_.get()) {
    auto it = std::upper_bound(c->ranges_.begin(), c->ranges_.end(), code,
                               [](uint32_t v, const TCidRange& r) { return v < r.low; });
    // Ranges may overlap in broken files: the nearest ones below the code are tried in turn.
    for (int tries = 0; it != c->ranges_.begin() && tries < 8; ++tries) {
      --it;
      if (code <= it->high) {
        cid = it->cid + (code - it->low);
        return true;
      }
    }
    if (c->identity_) {
      cid = code;
      return true;
    }
  }
  return false;
}

uint32_t TEncodingCMap::CID(uint32_t code) const {
  uint32_t cid = 0;
  if (wide_ && code <= 0xFFFF) {
    MakeWideUnits();
    if (code == notdefunit_) return 0;
    if (const TWideBlock* b = BlockOfUnit(code)) code = b->code + (code - b->unit);
  }
  return Lookup(code, cid) ? cid : 0;
}

void TEncodingCMap::MakeWideUnits() const {
  std::call_once(wideonce_, [this] {
    // Units no codespace range holds as a value (as Lookup compares them: a four-byte code
    // 00000041 is unit 0041), above the one-byte codes and below U+FFFF, which stands for code 0.
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    for (const TCodespace& r : Codespaces())
      if (r.low <= 0xFFFF) taken.emplace_back(r.low, std::min<uint32_t>(r.high, 0xFFFF));
    std::sort(taken.begin(), taken.end());
    std::vector<std::pair<uint32_t, uint32_t>> free;  // [first, last]
    uint32_t next = 0x100;
    constexpr uint32_t kLast = 0xFFFE;
    for (const auto& [low, high] : taken) {
      if (low > next) free.emplace_back(next, std::min(low - 1, kLast));
      next = std::max(next, high + 1);
      if (next > kLast) break;
    }
    if (next <= kLast) free.emplace_back(next, kLast);
    size_t at = 0;
    auto take = [&](uint32_t wanted, uint32_t& unit) -> uint32_t {
      while (at < free.size() && free[at].first > free[at].second) ++at;
      if (at >= free.size()) return 0;
      unit = free[at].first;
      const uint32_t n = std::min(wanted, free[at].second - free[at].first + 1);
      free[at].first += n;
      return n;
    };
    uint32_t unit = 0;
    if (take(1, unit) == 0) return;
    notdefunit_ = unit;
    // This CMap's mappings, then its parents'. Units run out only for huge CMaps; codes left
    // without one select .notdef.
    const TEncodingCMap* c = this;
    for (int depth = 0; c && depth <= limits::kMaxUseCMapDepth; ++depth, c = c->parent_.get()) {
      for (const TCidRange& r : c->ranges_) {
        if (r.high <= 0xFFFF) continue;
        uint32_t code = std::max<uint32_t>(r.low, 0x10000);
        uint64_t left = uint64_t{r.high} - code + 1;
        while (left > 0) {
          const uint32_t n = take(static_cast<uint32_t>(std::min<uint64_t>(left, 0xFFFF)), unit);
          if (n == 0) break;
          widebyunit_.push_back({code, unit, n});
          code += n;
          left -= n;
        }
      }
    }
    widebycode_ = widebyunit_;
    std::stable_sort(widebycode_.begin(), widebycode_.end(),
                     [](const TWideBlock& a, const TWideBlock& b) { return a.code < b.code; });
  });
}

const TEncodingCMap::TWideBlock* TEncodingCMap::BlockOfUnit(uint32_t unit) const {
  auto it = std::upper_bound(widebyunit_.begin(), widebyunit_.end(), unit,
                             [](uint32_t v, const TWideBlock& b) { return v < b.unit; });
  if (it == widebyunit_.begin()) return nullptr;
  --it;
  return unit - it->unit < it->count ? &*it : nullptr;
}

uint32_t TEncodingCMap::Unit(uint32_t code) const {
  if (code <= 0xFFFF || !wide_) return code & 0xFFFF;
  MakeWideUnits();
  auto it = std::upper_bound(widebycode_.begin(), widebycode_.end(), code,
                             [](uint32_t v, const TWideBlock& b) { return v < b.code; });
  // Blocks of overlapping mappings may overlap: the nearest ones below the code are tried.
  for (int tries = 0; it != widebycode_.begin() && tries < 8; ++tries) {
    --it;
    // Any block holding the code will do: each unit of it reads back as the code.
    if (code - it->code < it->count) return it->unit + (code - it->code);
  }
  return notdefunit_ != 0 ? notdefunit_ : code & 0xFFFF;
}

uint32_t TEncodingCMap::CodeOfUnit(uint32_t unit, int& bytes) const {
  uint32_t code = unit;
  if (wide_ && unit <= 0xFFFF) {
    MakeWideUnits();
    if (const TWideBlock* b = BlockOfUnit(unit)) code = b->code + (unit - b->unit);
  }
  // The shortest codespace range holding the code gives its length (UTF-32 writes 0041 in four).
  bytes = 0;
  for (const TCodespace& r : Codespaces())
    if ((bytes == 0 || r.bytes < bytes) && Holds(r, code) && (r.bytes >= 4 || code >> (8 * r.bytes) == 0))
      bytes = r.bytes;
  if (bytes == 0) bytes = code > 0xFFFFFF ? 4 : code > 0xFFFF ? 3 : code > 0xFF || !IsSingleByte(code) ? 2 : 1;
  return code;
}

bool TEncodingCMap::IsSingleByte(uint32_t code) const {
  if (code > 0xFF) return false;
  for (const TCodespace& r : Codespaces())
    if (r.bytes == 1 && Holds(r, code)) return true;
  return false;
}

bool TEncodingCMap::SingleByte() const {
  for (const TCodespace& r : Codespaces())
    if (r.bytes != 1) return false;
  return true;
}

}  // namespace vellumor
