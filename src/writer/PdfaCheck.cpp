// The written file is read back into a small value tree: every object, the last trailer, and the
// data range of each stream. The rules are then tested on the tree, and page contents and forms
// are decoded (Flate or unfiltered) to see which colour operators they use.
#include "writer/PdfaCheck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/Filters.h"
#include "writer/ObjectExtent.h"

namespace vellumor {

namespace {

// Nesting of arrays and dictionaries the reader follows; deeper values are cut off, which can
// only hide entries from the check of kinds it finds elsewhere too.
constexpr int kMaxValueDepth = 64;
// Content streams are decoded up to this size for the colour-operator scan.
constexpr int64_t kMaxScannedContent = int64_t{256} << 20;

// One parsed PDF value, with kind telling which other field counts: text for names, numbers and
// keywords, ref for a reference's object number, items for arrays, entries for dictionaries. Names
// and keys keep their leading slash, so comparisons are written as "/Type". A default-built value
// is kNull and stands for anything that could not be read.
struct TValue {
  enum TKind { kNull, kNumber, kName, kString, kKeyword, kRef, kArray, kDict };
  TKind kind = kNull;
  std::string text;
  int32_t ref = 0;
  std::vector<TValue> items;
  std::vector<std::pair<std::string, TValue>> entries;

  // Searches in file order, so the first of two equal keys wins. On a value that is not a
  // dictionary entries is empty and the result is null, which lets callers ask without testing the
  // kind first. References are returned as they stand; Resolve follows them.
  const TValue* Get(std::string_view key) const {
    for (const auto& e : entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool IsName(std::string_view name) const { return kind == kName && text == name; }
};

// A numbered object of the file. datastart and datalength mark the still encoded stream bytes
// within the file and mean something only when stream is set.
struct TObject {
  TValue value;
  bool stream = false;
  size_t datastart = 0, datalength = 0;
};

// Gives the fallback for a missing value, for one that is not a number and for text that does not
// parse. A reference counts as not a number, so an indirect value yields the fallback too.
double NumberOf(const TValue* v, double fallback) {
  if (!v || v->kind != TValue::kNumber) return fallback;
  double d = fallback;
  const char* b = v->text.data();
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
  if (!v->text.empty() && v->text[0] == '+') ++b;
  std::from_chars(b, v->text.data() + v->text.size(), d);
  return d;
}

// PDF/A-1 takes the limits of 32-bit readers: integers within 2^31, reals within 32767.
bool NumberInRange(std::string_view s) {
  double d = 0;
  const char* b = s.data();
  if (!s.empty() && s[0] == '+') ++b;
  if (std::from_chars(b, s.data() + s.size(), d).ec != std::errc()) return true;
  // The decimal point alone decides which limit applies: 40000 is tested as an integer and passes,
  // while 40000.0 is tested as a real and fails.
  const bool real = s.find('.') != std::string_view::npos;
  return real ? (d <= 32767.0 && d >= -32767.0) : (d <= 2147483647.0 && d >= -2147483648.0);
}

// Takes the token text with its angle brackets and wants an even count of hexadecimal digits,
// white space aside. "<4A 6F>" has four digits and passes, "<4A6>" has three and fails, and "<>"
// passes with none.
bool WellFormedHex(std::string_view s) {
  // The lexer ends a hexadecimal string at the first character that cannot be in one.
  if (s.size() < 2 || s.back() != '>') return false;
  size_t digits = 0;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    const char c = s[i];
    if (TPdfLexer::IsWhite(static_cast<uint8_t>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    ++digits;
  }
  return digits % 2 == 0;
}

bool StandardIntent(const TValue& v) {
  return v.IsName("/Perceptual") || v.IsName("/RelativeColorimetric") || v.IsName("/AbsoluteColorimetric") ||
         v.IsName("/Saturation");
}

// Reads objects and trailer from the bytes and answers lookups on them. It holds a pointer into
// the caller's buffer, which must outlive it because Decoded goes back to the file for stream
// data. Resolve and ObjectOf find nothing until ReadAll has filled the map.
class TReader {
 public:
  explicit TReader(std::span<const uint8_t> file) : d_(file.data()), n_(static_cast<int32_t>(file.size())) {}

  // Scans the tokens from the first byte to the last instead of following the cross-reference
  // table. An object is recognised by its header, two numbers before the keyword "obj", which is
  // why the last two tokens are kept in back.
  void ReadAll() {
    TPdfLexer lex(d_, 0, n_);
    std::vector<TPdfLexToken> back;
    for (;;) {
      const TPdfLexToken t = lex.Next();
      if (t.kind == TPdfLexToken::kEnd) break;
      // For "12 0 obj" back holds 12 and 0 when the keyword arrives. The older token is the object
      // number; the generation is required to be there but its value is not used.
      if (t.kind == TPdfLexToken::kKeyword && lex.Text(t) == "obj" && back.size() >= 2 &&
          back[back.size() - 1].kind == TPdfLexToken::kNumber && back[back.size() - 2].kind == TPdfLexToken::kNumber) {
        int32_t nr = 0;
        const std::string_view s = lex.Text(back[back.size() - 2]);
        std::from_chars(s.data(), s.data() + s.size(), nr);
        ReadObject(lex, nr);
        back.clear();
        continue;
      }
      if (t.kind == TPdfLexToken::kKeyword && lex.Text(t) == "trailer") {
        std::vector<TPdfLexToken> toks;
        const TPdfLexToken first = lex.Next();
        if (first.kind == TPdfLexToken::kDictOpen) {
          toks.push_back(first);
          int depth = 1;
          // Collects tokens up to the bracket that closes the outermost dictionary, counting
          // nested ones. If the file ends first, Parse gets what was collected and copes with the
          // missing close.
          while (depth > 0) {
            const TPdfLexToken u = lex.Next();
            if (u.kind == TPdfLexToken::kEnd) break;
            if (u.kind == TPdfLexToken::kDictOpen) ++depth;
            if (u.kind == TPdfLexToken::kDictClose) --depth;
            toks.push_back(u);
          }
          size_t i = 0;
          trailer = Parse(lex, toks, i, 0);
        }
        back.clear();
        continue;
      }
      back.push_back(t);
      if (back.size() > 2) back.erase(back.begin());
    }
  }

  // Follows at most eight references, so a loop of objects naming each other ends. A missing
  // object gives null. A longer chain comes back still of kind kRef, so callers must test the kind
  // before using the result.
  const TValue* Resolve(const TValue* v) const {
    for (int hops = 0; v && v->kind == TValue::kRef && hops < 8; ++hops) {
      const auto it = objects.find(v->ref);
      v = it == objects.end() ? nullptr : &it->second.value;
    }
    return v;
  }
  // Stream data hangs on the object and not on its value, so code that needs the data must come
  // here with the reference itself. A direct value gives null, and one reference is followed
  // without looking further.
  const TObject* ObjectOf(const TValue* v) const {
    if (!v || v->kind != TValue::kRef) return nullptr;
    const auto it = objects.find(v->ref);
    return it == objects.end() ? nullptr : &it->second;
  }
  // The stream's data decoded through Flate, ASCIIHex and ASCII85 filters; false when another
  // filter (or a predictor) stands in the way.
  bool Decoded(const TObject& o, std::vector<uint8_t>& out) const {
    if (!o.stream) return false;
    const TValue* f = Resolve(o.value.Get("/Filter"));
    std::vector<const TValue*> filters;
    if (f && f->kind == TValue::kArray) {
      for (const TValue& item : f->items) filters.push_back(&item);
    } else if (f) {
      filters.push_back(f);
    }
    if (o.value.Get("/DecodeParms") && !filters.empty()) return false;
    const uint8_t* data = d_ + o.datastart;
    out.assign(data, data + o.datalength);
    // Filters are undone in the order listed, each working in place on the result of the one
    // before. With [/ASCII85Decode /FlateDecode] the text coding is removed first and the
    // inflating follows. On a false return out may hold partly decoded data and must not be used.
    for (const TValue* filter : filters) {
      if (filter->IsName("/FlateDecode") || filter->IsName("/Fl")) {
        FlateDecode(out, kMaxScannedContent);
      } else if (filter->IsName("/ASCIIHexDecode") || filter->IsName("/AHx")) {
        AsciiHEXdecode(out);
      } else if (filter->IsName("/ASCII85Decode") || filter->IsName("/A85")) {
        Ascii85decode(out, kMaxScannedContent);
      } else {
        return false;
      }
    }
    return true;
  }

  std::unordered_map<int32_t, TObject> objects;
  TValue trailer;
  std::set<std::string> lexical;  // breaches of the syntax limits met while reading

 private:
  void ReadObject(TPdfLexer& lex, int32_t nr) {
    std::vector<TPdfLexToken> toks;
    bool stream = false;
    int32_t streamstop = 0;
    for (;;) {
      const int32_t at = lex.Position();
      const TPdfLexToken t = lex.Next();
      if (t.kind == TPdfLexToken::kEnd) break;
      if (t.kind == TPdfLexToken::kKeyword) {
        const std::string_view k = lex.Text(t);
        if (k == "endobj") break;
        if (k == "stream") {
          stream = true;
          streamstop = t.stop;
          break;
        }
        if (k == "obj") {  // the next object's header: this one never closed
          lex.Seek(at);
          if (toks.size() >= 2) toks.resize(toks.size() - 2);
          break;
        }
      }
      toks.push_back(t);
    }
    TObject o;
    size_t i = 0;
    o.value = Parse(lex, toks, i, 0);
    if (stream) {
      // The data starts after the end of line that follows the keyword.
      int32_t p = streamstop;
      if (p < n_ && d_[p] == 13) ++p;
      if (p < n_ && d_[p] == 10) ++p;
      // An indirect /Length gives -1 here, as references are not followed, and the end is then
      // found by searching for "endstream".
      const double declared = NumberOf(o.value.Get("/Length"), -1);
      int32_t end = -1;
      if (declared >= 0 && declared <= n_ - p) {
        int32_t q = p + static_cast<int32_t>(declared);
        while (q < n_ && TPdfLexer::IsWhite(d_[q])) ++q;
        // The declared length is believed only if "endstream" follows it, white space aside. With
        // p at 100 and a length of 50, the search must hit at 150 or after the white space there;
        // otherwise end stays -1 and the search below takes over.
        if (FindBytes(d_, q, std::min(n_, q + 9), "endstream") == q) end = p + static_cast<int32_t>(declared);
      }
      int32_t resume = n_;
      if (end < 0) {
        const int32_t e = FindBytes(d_, p, n_, "endstream");
        end = e < 0 ? n_ : e;
        while (end > p && (d_[end - 1] == 10 || d_[end - 1] == 13)) --end;
        resume = e < 0 ? n_ : e + 9;
      } else {
        // Reading goes on behind the nine letters of "endstream", so stream bytes are not read as
        // tokens, where a chance "obj" or "trailer" could pass for structure.
        resume = FindBytes(d_, end, n_, "endstream");
        resume = resume < 0 ? n_ : resume + 9;
      }
      o.stream = true;
      o.datastart = static_cast<size_t>(p);
      o.datalength = static_cast<size_t>(end - p);
      lex.Seek(resume);
    }
    // A number defined twice keeps its later definition, as when an update is appended to a file.
    objects[nr] = std::move(o);
  }

  // Builds one value from toks starting at i and leaves i behind it. Each call uses up at least
  // one token while there are any, which is what makes the loops over arrays and dictionaries end.
  // Without tokens the result is kNull. Breaches of syntax limits go into lexical on the way.
  TValue Parse(TPdfLexer& lex, const std::vector<TPdfLexToken>& toks, size_t& i, int depth) {
    TValue v;
    if (i >= toks.size()) return v;
    const TPdfLexToken t = toks[i++];
    const std::string_view s = lex.Text(t);
    if (depth >= kMaxValueDepth && (t.kind == TPdfLexToken::kArrayOpen || t.kind == TPdfLexToken::kDictOpen)) {
      // Too deep to follow: the value is passed over without recursion.
      int open = 1;
      while (i < toks.size() && open > 0) {
        const TPdfLexToken::TKind k = toks[i++].kind;
        if (k == TPdfLexToken::kArrayOpen || k == TPdfLexToken::kDictOpen) ++open;
        if (k == TPdfLexToken::kArrayClose || k == TPdfLexToken::kDictClose) --open;
      }
      return v;
    }
    switch (t.kind) {
      case TPdfLexToken::kNumber:
        if (!NumberInRange(s)) lexical.insert("a number beyond the limits of PDF/A");
        // Two tokens of lookahead tell a reference from a plain number: in "[12 0 R 7]" the 12
        // becomes a reference and i skips the 0 and the R, while the 7 stays a number.
        if (i + 1 < toks.size() && toks[i].kind == TPdfLexToken::kNumber && toks[i + 1].kind == TPdfLexToken::kKeyword &&
            lex.Text(toks[i + 1]) == "R") {
          v.kind = TValue::kRef;
          std::from_chars(s.data(), s.data() + s.size(), v.ref);
          i += 2;
          return v;
        }
        v.kind = TValue::kNumber;
        v.text = s;
        return v;
      case TPdfLexToken::kName:
        // The text includes the slash, so 128 characters are a name of 127 and still pass.
        if (s.size() > 128) lexical.insert("a name longer than 127 bytes");
        v.kind = TValue::kName;
        v.text = s;
        return v;
      case TPdfLexToken::kString:
      case TPdfLexToken::kHexString:
        if (s.size() > 65537) lexical.insert("a string longer than 65535 bytes");
        if (t.kind == TPdfLexToken::kHexString && !WellFormedHex(s)) lexical.insert("a malformed hexadecimal string");
        v.kind = TValue::kString;
        return v;
      case TPdfLexToken::kKeyword:
        v.kind = TValue::kKeyword;
        v.text = s;
        return v;
      case TPdfLexToken::kArrayOpen:
        v.kind = TValue::kArray;
        while (i < toks.size() && toks[i].kind != TPdfLexToken::kArrayClose) {
          if (toks[i].kind == TPdfLexToken::kDictClose) {
            ++i;
            continue;
          }
          v.items.push_back(Parse(lex, toks, i, depth + 1));
        }
        // Steps over the closing bracket. If the tokens ran out before it, i ends beyond the list,
        // which the size tests in the callers and at the top of Parse allow for.
        ++i;
        if (v.items.size() > 8191) lexical.insert("an array of more than 8191 elements");
        return v;
      case TPdfLexToken::kDictOpen:
        v.kind = TValue::kDict;
        while (i < toks.size() && toks[i].kind != TPdfLexToken::kDictClose) {
          // A key must be a name. Other tokens in its place are dropped one at a time until a name
          // or the closing bracket comes.
          if (toks[i].kind != TPdfLexToken::kName) {
            ++i;
            continue;
          }
          std::string key(lex.Text(toks[i++]));
          TValue item = Parse(lex, toks, i, depth + 1);
          v.entries.emplace_back(std::move(key), std::move(item));
        }
        ++i;
        if (v.entries.size() > 4095) lexical.insert("a dictionary of more than 4095 entries");
        return v;
      default:
        return v;
    }
  }

  const uint8_t* d_;
  int32_t n_;
};

// Applies the rules to what TReader holds and gathers the findings. An object serves for one Run,
// since findings, profile components and the list of content streams are kept between steps and
// not reset.
class TChecker {
 public:
  explicit TChecker(std::span<const uint8_t> file) : file_(file), r_(file) {}

  std::vector<std::string> Run() {
    CheckHeader();
    r_.ReadAll();
    for (const std::string& f : r_.lexical) Add(f);
    const TValue& t = r_.trailer;
    if (t.Get("/Encrypt")) Add("the file is encrypted");
    if (!t.Get("/ID")) Add("the trailer has no file identifier");
    const TValue* root = r_.Resolve(t.Get("/Root"));
    if (!root || root->kind != TValue::kDict) {
      Add("the file has no document catalog");
    } else {
      // Must come before the walk over the objects: it sets components_ from the output intent,
      // and ColourSpaceName reports nothing while that is 0.
      CheckCatalog(*root);
    }
    // Only what the document reaches counts, as for a reader: every save writes the default
    // form fonts whether a form names them or not.
    for (const int32_t nr : Reachable()) {
      const TObject& o = r_.objects.at(nr);
      // Walk does not follow references. Each reachable object is walked once from this loop, so
      // cycles such as a page and its parent cause no endless descent.
      Walk(o.value, {}, 0);
      if (o.stream && IsContentStream(nr, o)) ScanContent(o);
    }
    return findings_;
  }

 private:
  // Follows references from the trailer with an explicit stack, so depth costs no call stack. The
  // seen set ends cycles, and references to absent objects are left out, so Run can look up each
  // number without a test. Sorting makes the order of findings independent of the route taken.
  std::vector<int32_t> Reachable() const {
    std::vector<int32_t> order;
    std::unordered_set<int32_t> seen;
    std::vector<const TValue*> todo = {&r_.trailer};
    while (!todo.empty()) {
      const TValue* v = todo.back();
      todo.pop_back();
      if (v->kind == TValue::kRef) {
        const auto it = r_.objects.find(v->ref);
        if (it != r_.objects.end() && seen.insert(v->ref).second) {
          order.push_back(v->ref);
          todo.push_back(&it->second.value);
        }
        continue;
      }
      for (const TValue& item : v->items) todo.push_back(&item);
      for (const auto& e : v->entries) todo.push_back(&e.second);
    }
    std::sort(order.begin(), order.end());
    return order;
  }

  void Add(const std::string& s) {
    if (seen_.insert(s).second) findings_.push_back(s);
  }

  void CheckHeader() {
    const std::string_view head(reinterpret_cast<const char*>(file_.data()), std::min<size_t>(file_.size(), 64));
    if (head.size() < 8 || head.substr(0, 7) != "%PDF-1." || head[7] < '0' || head[7] > '4') {
      Add("the header is not of version 1.4 or lower");
      return;
    }
    size_t p = 8;
    while (p < head.size() && head[p] != 13 && head[p] != 10) ++p;
    while (p < head.size() && (head[p] == 13 || head[p] == 10)) ++p;
    // The percent sign and its four bytes must lie within the 64 bytes looked at. After "%PDF-1.4"
    // and one line feed p is 9, so bytes 9 to 13 are tested.
    bool binary = p + 5 <= head.size() && head[p] == '%';
    for (size_t k = 1; binary && k <= 4; ++k) binary = static_cast<uint8_t>(head[p + k]) >= 128;
    if (!binary) Add("the header is not followed by a comment of four bytes above 127");
  }

  void CheckCatalog(const TValue& root) {
    if (root.Get("/OCProperties")) Add("optional content (layers)");
    if (root.Get("/AA")) Add("additional actions");
    if (!root.Get("/Metadata")) Add("no XMP metadata");
    if (const TValue* names = r_.Resolve(root.Get("/Names")); names && names->kind == TValue::kDict) {
      if (names->Get("/EmbeddedFiles")) Add("embedded files");
      if (names->Get("/JavaScript")) Add("JavaScript");
    }
    const TValue* intents = r_.Resolve(root.Get("/OutputIntents"));
    // Object numbers of the profiles named by PDF/A intents. Two intents sharing one profile
    // object count once; two different objects count as different profiles.
    std::set<int32_t> profiles;
    if (intents && intents->kind == TValue::kArray) {
      for (const TValue& item : intents->items) {
        const TValue* intent = r_.Resolve(&item);
        if (!intent || intent->kind != TValue::kDict) continue;
        const TValue* s = intent->Get("/S");
        if (!s || !s->IsName("/GTS_PDFA1")) continue;
        const TValue* dest = intent->Get("/DestOutputProfile");
        const TObject* profile = r_.ObjectOf(dest);
        if (!profile || !profile->stream) {
          Add("the PDF/A output intent has no ICC profile");
          // 0 stands for a missing profile. It keeps the set from being empty, so the intent is
          // not reported a second time as absent.
          profiles.insert(0);
          continue;
        }
        profiles.insert(dest->ref);
        components_ = static_cast<int>(NumberOf(profile->value.Get("/N"), 0));
        std::vector<uint8_t> icc;
        // An ICC header takes 128 bytes. The reads of the version at byte 8, the class at 12 and
        // the colour space at 16 depend on this test.
        if (!r_.Decoded(*profile, icc) || icc.size() < 128) {
          Add("the output intent's ICC profile cannot be read");
          continue;
        }
        // PDF/A-1 takes ICC profiles of version 2 (ICC.1:1998-09).
        if (icc[8] >= 3) Add("the output intent's ICC profile is of version 3 or later");
        const std::string_view cls(reinterpret_cast<const char*>(icc.data()) + 12, 4);
        if (cls != "prtr" && cls != "mntr") Add("the output intent's ICC profile is no output or display profile");
        const std::string_view space(reinterpret_cast<const char*>(icc.data()) + 16, 4);
        const int n = space == "RGB " ? 3 : space == "CMYK" ? 4 : space == "GRAY" ? 1 : 0;
        if (n != components_) Add("the output intent's /N does not match its ICC profile");
      }
    }
    if (profiles.empty()) Add("no PDF/A output intent");
    if (profiles.size() > 1) Add("output intents with different profiles");
  }

  // Forms and tiling patterns are known by their own dictionaries. Page contents and glyph
  // descriptions carry no such mark, so their numbers are gathered from the objects that name
  // them, on the first call that needs them.
  bool IsContentStream(int32_t nr, const TObject& o) {
    if (o.value.kind != TValue::kDict) return false;
    const TValue* sub = o.value.Get("/Subtype");
    if (sub && sub->IsName("/Form")) return true;
    const TValue* pattern = o.value.Get("/PatternType");
    if (pattern && NumberOf(pattern, 0) == 1) return true;
    if (contents_.empty() && !contentsdone_) {
      // Set before gathering, so that a file without any page contents is not searched again for
      // each stream.
      contentsdone_ = true;
      for (const auto& [n, obj] : r_.objects) CollectGlyphProcs(obj.value, 0);
      for (const auto& [n, obj] : r_.objects) {
        const TValue* type = obj.value.Get("/Type");
        if (!type || !type->IsName("/Page")) continue;
        const TValue* c = obj.value.Get("/Contents");
        // When /Contents refers to an array, the array's own number lands here too. That does no
        // harm, as Run asks only about objects that are streams.
        if (c && c->kind == TValue::kRef) contents_.insert(c->ref);
        if (const TValue* a = r_.Resolve(c); a && a->kind == TValue::kArray)
          for (const TValue& item : a->items)
            if (item.kind == TValue::kRef) contents_.insert(item.ref);
      }
    }
    return contents_.count(nr) > 0;
  }

  // Type3 glyph descriptions are content streams too.
  void CollectGlyphProcs(const TValue& v, int depth) {
    if (depth > kMaxValueDepth) return;
    for (const auto& [k, value] : v.entries) {
      if (k == "/CharProcs")
        if (const TValue* procs = r_.Resolve(&value); procs && procs->kind == TValue::kDict)
          for (const auto& e : procs->entries)
            if (e.second.kind == TValue::kRef) contents_.insert(e.second.ref);
      CollectGlyphProcs(value, depth + 1);
    }
    for (const TValue& item : v.items) CollectGlyphProcs(item, depth + 1);
  }

  void ColourSpaceName(std::string_view key, std::string_view name) {
    if (key == "/Alternate") return;  // an ICC profile's fallback is no use of the device space
    // Without a usable profile there is nothing to compare with; CheckCatalog has already reported
    // the cause.
    if (components_ <= 0) return;
    if (components_ != 4 && name == "/DeviceCMYK") Add("DeviceCMYK colours under an output intent that is not CMYK");
    if (components_ != 3 && name == "/DeviceRGB") Add("DeviceRGB colours under an output intent that is not RGB");
  }

  void Filter(const TValue& v) {
    if (v.IsName("/LZWDecode") || v.IsName("/LZW")) Add("LZW compression");
    if (v.IsName("/JPXDecode")) Add("JPEG 2000 compression");
    for (const TValue& item : v.items) Filter(item);
  }

  // key is the dictionary key the value stands under. Items of an array inherit it, so a name
  // inside an array is still judged by the entry that holds the array.
  void Walk(const TValue& v, std::string_view key, int depth) {
    if (depth > kMaxValueDepth) return;
    if (v.kind == TValue::kName) ColourSpaceName(key, v.text);
    for (const TValue& item : v.items) Walk(item, key, depth + 1);
    if (v.kind == TValue::kArray && v.items.size() >= 2 && v.items[0].IsName("/DeviceN") &&
        v.items[1].kind == TValue::kArray && v.items[1].items.size() > 8)
      Add("a DeviceN colour space of more than 8 colourants");
    if (v.kind != TValue::kDict) return;
    for (const auto& [k, value] : v.entries) {
      if (k == "/SMask" && !value.IsName("/None")) Add("a soft mask");
      // The fallback of 1 means that a value which is not a direct number raises no finding.
      if ((k == "/CA" || k == "/ca") && NumberOf(&value, 1) < 1) Add("constant alpha below 1");
      if (k == "/BM") {
        auto normal = [](const TValue& b) { return b.IsName("/Normal") || b.IsName("/Compatible"); };
        const bool ok = value.kind == TValue::kArray ? std::all_of(value.items.begin(), value.items.end(), normal)
                                                      : normal(value);
        if (!ok) Add("a blend mode other than Normal");
      }
      if (k == "/S") {
        static const char* const kActions[] = {"/Launch", "/Sound",  "/Movie",       "/ResetForm", "/ImportData", "/JavaScript",
                                               "/Hide",   "/SetOCGState", "/Rendition", "/Trans", "/GoTo3DView"};
        if (value.IsName("/Transparency")) Add("a transparency group");
        for (const char* a : kActions)
          if (value.IsName(a)) Add(std::string("a ") + (a + 1) + " action");
      }
      if (k == "/JS") Add("JavaScript");
      if (k == "/EF" || k == "/EmbeddedFiles") Add("embedded files");
      if (k == "/OCProperties") Add("optional content (layers)");
      if (k == "/AA") Add("additional actions");
      if (k == "/TR" || (k == "/TR2" && !value.IsName("/Default"))) Add("a transfer function");
      if (k == "/Interpolate" && value.kind == TValue::kKeyword && value.text == "true") Add("picture interpolation");
      if (k == "/Alternates") Add("alternate pictures");
      if (k == "/OPI") Add("OPI comments");
      if (k == "/Filter") Filter(value);
      if ((k == "/RI" || k == "/Intent") && value.kind == TValue::kName && !StandardIntent(value))
        Add("a rendering intent other than the standard four");
      Walk(value, k, depth + 1);
    }
    CheckDictKind(v);
  }

  // Rules that need several entries of one dictionary at once. Walk calls it after the entries
  // themselves, so findings on nested values come first.
  void CheckDictKind(const TValue& v) {
    const TValue* type = v.Get("/Type");
    const TValue* sub = v.Get("/Subtype");
    if (type && type->IsName("/FontDescriptor") && !v.Get("/FontFile") && !v.Get("/FontFile2") && !v.Get("/FontFile3")) {
      const TValue* name = v.Get("/FontName");
      Add("font " + (name && name->kind == TValue::kName ? name->text.substr(1) : std::string("?")) + " not embedded");
    }
    // Covers simple fonts without a descriptor, as the standard 14 fonts may be written. A font
    // that has one is judged at the descriptor, by the presence of a font file.
    if (sub && v.Get("/BaseFont") && !v.Get("/FontDescriptor") &&
        (sub->IsName("/Type1") || sub->IsName("/TrueType") || sub->IsName("/MMType1"))) {
      const TValue* name = v.Get("/BaseFont");
      Add("font " + (name->kind == TValue::kName ? name->text.substr(1) : std::string("?")) + " not embedded");
    }
    if (type && type->IsName("/FontDescriptor") && v.Get("/FontFile") && IsSubsetName(v.Get("/FontName")) &&
        !v.Get("/CharSet"))
      Add("a Type1 font subset without /CharSet");
    if (sub && (sub->IsName("/CIDFontType0") || sub->IsName("/CIDFontType2")))
      if (const TValue* desc = r_.Resolve(v.Get("/FontDescriptor"));
          desc && desc->kind == TValue::kDict && IsSubsetName(desc->Get("/FontName")) && !desc->Get("/CIDSet"))
        Add("a CID font subset without /CIDSet");
    if (sub && (sub->IsName("/PS") || (v.Get("/Subtype2") && v.Get("/Subtype2")->IsName("/PS"))))
      Add("a PostScript XObject");
    // /Type is optional in an annotation, so a dictionary with /Subtype and /Rect is taken for one
    // unless its /Type says otherwise.
    if (sub && sub->kind == TValue::kName && v.Get("/Rect") && (!type || type->IsName("/Annot"))) CheckAnnotation(v, sub->text);
  }

  // A subset name is six capitals and a plus sign before the font name. In "/ABCDEF+Arial" the
  // slash is at 0, the capitals at 1 to 6 and the plus at 7; at least one character must follow.
  static bool IsSubsetName(const TValue* name) {
    return name && name->kind == TValue::kName && name->text.size() > 8 && name->text[7] == '+' &&
           std::all_of(name->text.begin() + 1, name->text.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; });
  }

  void CheckAnnotation(const TValue& v, const std::string& subtype) {
    static const std::unordered_set<std::string> kAllowed = {
        "/Text",      "/Link",     "/FreeText", "/Line",  "/Square",      "/Circle",  "/Polygon",
        "/PolyLine",  "/Highlight", "/Underline", "/Squiggly", "/StrikeOut", "/Stamp", "/Caret",
        "/Ink",       "/Popup",    "/Widget",   "/PrinterMark", "/TrapNet"};
    if (!kAllowed.count(subtype)) {
      Add("a " + subtype.substr(1) + " annotation");
      return;
    }
    const auto f = static_cast<int64_t>(NumberOf(v.Get("/F"), 0));
    // The print flag (4) must be set, and invisible (1), hidden (2) and no-view (32) must be
    // clear. A value of 4 passes; 36 is 4 + 32 and fails; a missing /F counts as 0 and fails.
    if ((f & 4) == 0 || (f & (1 | 2 | 32)) != 0) Add("an annotation that is hidden or does not print");
  }

  // Runs over the decoded operators without building values, remembering just the token before,
  // since operands precede their operator and keys their value. A stream that cannot be decoded
  // adds no finding.
  void ScanContent(const TObject& o) {
    std::vector<uint8_t> data;
    if (!r_.Decoded(o, data) || data.empty()) return;
    const auto n = static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX));
    TPdfLexer lex(data.data(), 0, n);
    TPdfLexToken back;
    int depth = 0;  // of q ... Q
    for (;;) {
      const TPdfLexToken t = lex.Next();
      if (t.kind == TPdfLexToken::kEnd) break;
      const std::string_view s = lex.Text(t);
      const std::string_view before = back.kind == TPdfLexToken::kEnd ? std::string_view() : lex.Text(back);
      if (t.kind == TPdfLexToken::kKeyword) {
        if (s == "k" || s == "K") ColourSpaceName({}, "/DeviceCMYK");
        if (s == "rg" || s == "RG") ColourSpaceName({}, "/DeviceRGB");
        // The 28th open q still passes and the 29th is reported. A Q without its q leaves the
        // depth at 0, so it cannot hide later nesting.
        if (s == "q" && ++depth > 28) Add("graphics states nested deeper than 28");
        if (s == "Q" && depth > 0) --depth;
        if (s == "ri" && back.kind == TPdfLexToken::kName) {
          TValue intent;
          intent.kind = TValue::kName;
          intent.text = before;
          if (!StandardIntent(intent)) Add("a rendering intent other than the standard four");
        }
        if (s == "true" && (before == "/I" || before == "/Interpolate")) Add("picture interpolation");
        if (s == "ID") {
          // Inline picture data runs to "EI" after white space.
          int32_t p = lex.Position();
          while (p + 2 < n && !(TPdfLexer::IsWhite(data[static_cast<size_t>(p)]) && data[static_cast<size_t>(p) + 1] == 'E' &&
                                data[static_cast<size_t>(p) + 2] == 'I'))
            ++p;
          // p is at the white space before "EI", so p + 3 is just behind it: with the space at 40,
          // reading resumes at 43. If no end is found the position is held to n and the scan
          // stops.
          lex.Seek(std::min(n, p + 3));
        }
      } else if (t.kind == TPdfLexToken::kNumber) {
        if (!NumberInRange(s)) Add("a number beyond the limits of PDF/A");
      } else if (t.kind == TPdfLexToken::kHexString) {
        if (!WellFormedHex(s)) Add("a malformed hexadecimal string");
      } else if (t.kind == TPdfLexToken::kName) {
        // The short names /CMYK and /RGB mean device spaces only as the value of an inline
        // picture's colour space key. Elsewhere they may be names of resources and are left alone.
        const bool inlinespace = before == "/CS" || before == "/ColorSpace";
        if (s == "/DeviceCMYK" || (inlinespace && s == "/CMYK")) ColourSpaceName({}, "/DeviceCMYK");
        if (s == "/DeviceRGB" || (inlinespace && s == "/RGB")) ColourSpaceName({}, "/DeviceRGB");
        if (inlinespace && (s == "/LZW" || s == "/LZWDecode")) Add("LZW compression");
        if ((before == "/F" || before == "/Filter") && (s == "/LZW" || s == "/LZWDecode")) Add("LZW compression");
        if (before == "/Intent") {
          TValue intent;
          intent.kind = TValue::kName;
          intent.text = s;
          if (!StandardIntent(intent)) Add("a rendering intent other than the standard four");
        }
      }
      back = t;
    }
  }

  std::span<const uint8_t> file_;
  TReader r_;
  std::vector<std::string> findings_;
  std::unordered_set<std::string> seen_;
  std::unordered_set<int32_t> contents_;
  bool contentsdone_ = false;
  int components_ = 0;  // of the PDF/A output intent's profile
};

}  // namespace

std::vector<std::string> FindPdfaBreaches(std::span<const uint8_t> file) {
  // Positions in the reader and lexer are 32-bit signed, so a larger file is refused with a
  // finding and not with an empty list, which would mean that no breach was found.
  if (file.size() > static_cast<size_t>(INT32_MAX)) return {"the file is too large to be checked"};
  return TChecker(file).Run();
}

}  // namespace vellumor
