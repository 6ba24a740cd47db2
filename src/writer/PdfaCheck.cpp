// The written file is read back into a small value tree: every object, the last trailer, and the
// data range of each stream. The rules are then tested on the tree, and page contents and forms
// are decoded (Flate or unfiltered) to see which colour operators they use.
#include "writer/PdfaCheck.h"

#include <algorithm>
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

struct TValue {
  enum TKind { kNull, kNumber, kName, kString, kKeyword, kRef, kArray, kDict };
  TKind kind = kNull;
  std::string text;
  int32_t ref = 0;
  std::vector<TValue> items;
  std::vector<std::pair<std::string, TValue>> entries;

  const TValue* Get(std::string_view key) const {
    for (const auto& e : entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool IsName(std::string_view name) const { return kind == kName && text == name; }
};

struct TObject {
  TValue value;
  bool stream = false;
  size_t datastart = 0, datalength = 0;
};

double NumberOf(const TValue* v, double fallback) {
  if (!v || v->kind != TValue::kNumber) return fallback;
  double d = fallback;
  const char* b = v->text.data();
  if (!v->text.empty() && v->text[0] == '+') ++b;
  std::from_chars(b, v->text.data() + v->text.size(), d);
  return d;
}

class TReader {
 public:
  explicit TReader(std::span<const uint8_t> file) : d_(file.data()), n_(static_cast<int32_t>(file.size())) {}

  void ReadAll() {
    TPdfLexer lex(d_, 0, n_);
    std::vector<TPdfLexToken> back;
    for (;;) {
      const TPdfLexToken t = lex.Next();
      if (t.kind == TPdfLexToken::kEnd) break;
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

  const TValue* Resolve(const TValue* v) const {
    for (int hops = 0; v && v->kind == TValue::kRef && hops < 8; ++hops) {
      const auto it = objects.find(v->ref);
      v = it == objects.end() ? nullptr : &it->second.value;
    }
    return v;
  }
  const TObject* ObjectOf(const TValue* v) const {
    if (!v || v->kind != TValue::kRef) return nullptr;
    const auto it = objects.find(v->ref);
    return it == objects.end() ? nullptr : &it->second;
  }
  // The stream's data decoded, when it is unfiltered or Flate alone; false otherwise.
  bool Decoded(const TObject& o, std::vector<uint8_t>& out) const {
    if (!o.stream) return false;
    const TValue* f = Resolve(o.value.Get("/Filter"));
    if (f && f->kind == TValue::kArray && f->items.size() == 1) f = &f->items[0];
    if (f && f->kind == TValue::kArray && f->items.empty()) f = nullptr;
    const uint8_t* data = d_ + o.datastart;
    if (!f) {
      out.assign(data, data + o.datalength);
      return true;
    }
    if (!f->IsName("/FlateDecode")) return false;
    FlateDecode(data, o.datalength, out, kMaxScannedContent);
    return true;
  }

  std::unordered_map<int32_t, TObject> objects;
  TValue trailer;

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
      const double declared = NumberOf(o.value.Get("/Length"), -1);
      int32_t end = -1;
      if (declared >= 0 && declared <= n_ - p) {
        int32_t q = p + static_cast<int32_t>(declared);
        while (q < n_ && TPdfLexer::IsWhite(d_[q])) ++q;
        if (FindBytes(d_, q, std::min(n_, q + 9), "endstream") == q) end = p + static_cast<int32_t>(declared);
      }
      int32_t resume = n_;
      if (end < 0) {
        const int32_t e = FindBytes(d_, p, n_, "endstream");
        end = e < 0 ? n_ : e;
        while (end > p && (d_[end - 1] == 10 || d_[end - 1] == 13)) --end;
        resume = e < 0 ? n_ : e + 9;
      } else {
        resume = FindBytes(d_, end, n_, "endstream");
        resume = resume < 0 ? n_ : resume + 9;
      }
      o.stream = true;
      o.datastart = static_cast<size_t>(p);
      o.datalength = static_cast<size_t>(end - p);
      lex.Seek(resume);
    }
    objects[nr] = std::move(o);
  }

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
        v.kind = TValue::kName;
        v.text = s;
        return v;
      case TPdfLexToken::kString:
      case TPdfLexToken::kHexString:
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
        ++i;
        return v;
      case TPdfLexToken::kDictOpen:
        v.kind = TValue::kDict;
        while (i < toks.size() && toks[i].kind != TPdfLexToken::kDictClose) {
          if (toks[i].kind != TPdfLexToken::kName) {
            ++i;
            continue;
          }
          std::string key(lex.Text(toks[i++]));
          TValue item = Parse(lex, toks, i, depth + 1);
          v.entries.emplace_back(std::move(key), std::move(item));
        }
        ++i;
        return v;
      default:
        return v;
    }
  }

  const uint8_t* d_;
  int32_t n_;
};

class TChecker {
 public:
  explicit TChecker(std::span<const uint8_t> file) : file_(file), r_(file) {}

  std::vector<std::string> Run() {
    CheckHeader();
    r_.ReadAll();
    const TValue& t = r_.trailer;
    if (t.Get("/Encrypt")) Add("the file is encrypted");
    if (!t.Get("/ID")) Add("the trailer has no file identifier");
    const TValue* root = r_.Resolve(t.Get("/Root"));
    if (!root || root->kind != TValue::kDict) {
      Add("the file has no document catalog");
    } else {
      CheckCatalog(*root);
    }
    // Only what the document reaches counts, as for a reader: every save writes the default
    // form fonts whether a form names them or not.
    for (const int32_t nr : Reachable()) {
      const TObject& o = r_.objects.at(nr);
      Walk(o.value, {}, 0);
      if (o.stream && IsContentStream(nr, o)) ScanContent(o);
    }
    return findings_;
  }

 private:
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
          profiles.insert(0);
          continue;
        }
        profiles.insert(dest->ref);
        components_ = static_cast<int>(NumberOf(profile->value.Get("/N"), 0));
        std::vector<uint8_t> icc;
        if (!r_.Decoded(*profile, icc) || icc.size() < 128) {
          Add("the output intent's ICC profile cannot be read");
          continue;
        }
        if (icc[8] >= 4) Add("the output intent's ICC profile is of version 4 or later");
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

  bool IsContentStream(int32_t nr, const TObject& o) {
    if (o.value.kind != TValue::kDict) return false;
    const TValue* sub = o.value.Get("/Subtype");
    if (sub && sub->IsName("/Form")) return true;
    if (contents_.empty() && !contentsdone_) {
      contentsdone_ = true;
      for (const auto& [n, obj] : r_.objects) {
        const TValue* type = obj.value.Get("/Type");
        if (!type || !type->IsName("/Page")) continue;
        const TValue* c = obj.value.Get("/Contents");
        if (c && c->kind == TValue::kRef) contents_.insert(c->ref);
        if (const TValue* a = r_.Resolve(c); a && a->kind == TValue::kArray)
          for (const TValue& item : a->items)
            if (item.kind == TValue::kRef) contents_.insert(item.ref);
      }
    }
    return contents_.count(nr) > 0;
  }

  void ColourSpaceName(std::string_view key, std::string_view name) {
    if (key == "/Alternate") return;  // an ICC profile's fallback is no use of the device space
    if (components_ == 3 && (name == "/DeviceCMYK")) Add("DeviceCMYK colours under an RGB output intent");
    if (components_ == 4 && (name == "/DeviceRGB")) Add("DeviceRGB colours under a CMYK output intent");
  }

  void Filter(const TValue& v) {
    if (v.IsName("/LZWDecode") || v.IsName("/LZW")) Add("LZW compression");
    if (v.IsName("/JPXDecode")) Add("JPEG 2000 compression");
    for (const TValue& item : v.items) Filter(item);
  }

  void Walk(const TValue& v, std::string_view key, int depth) {
    if (depth > kMaxValueDepth) return;
    if (v.kind == TValue::kName) ColourSpaceName(key, v.text);
    for (const TValue& item : v.items) Walk(item, key, depth + 1);
    if (v.kind != TValue::kDict) return;
    for (const auto& [k, value] : v.entries) {
      if (k == "/SMask" && !value.IsName("/None")) Add("a soft mask");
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
      Walk(value, k, depth + 1);
    }
    CheckDictKind(v);
  }

  void CheckDictKind(const TValue& v) {
    const TValue* type = v.Get("/Type");
    const TValue* sub = v.Get("/Subtype");
    if (type && type->IsName("/FontDescriptor") && !v.Get("/FontFile") && !v.Get("/FontFile2") && !v.Get("/FontFile3")) {
      const TValue* name = v.Get("/FontName");
      Add("font " + (name && name->kind == TValue::kName ? name->text.substr(1) : std::string("?")) + " not embedded");
    }
    if (sub && v.Get("/BaseFont") && !v.Get("/FontDescriptor") &&
        (sub->IsName("/Type1") || sub->IsName("/TrueType") || sub->IsName("/MMType1"))) {
      const TValue* name = v.Get("/BaseFont");
      Add("font " + (name->kind == TValue::kName ? name->text.substr(1) : std::string("?")) + " not embedded");
    }
    if (sub && (sub->IsName("/PS") || (v.Get("/Subtype2") && v.Get("/Subtype2")->IsName("/PS"))))
      Add("a PostScript XObject");
    if (sub && sub->kind == TValue::kName && v.Get("/Rect") && (!type || type->IsName("/Annot"))) CheckAnnotation(v, sub->text);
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
    if ((f & 4) == 0 || (f & (1 | 2 | 32)) != 0) Add("an annotation that is hidden or does not print");
  }

  void ScanContent(const TObject& o) {
    if (components_ != 3 && components_ != 4) return;
    std::vector<uint8_t> data;
    if (!r_.Decoded(o, data) || data.empty()) return;
    const auto n = static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX));
    TPdfLexer lex(data.data(), 0, n);
    TPdfLexToken back;
    for (;;) {
      const TPdfLexToken t = lex.Next();
      if (t.kind == TPdfLexToken::kEnd) break;
      const std::string_view s = lex.Text(t);
      if (t.kind == TPdfLexToken::kKeyword) {
        if (components_ == 3 && (s == "k" || s == "K")) Add("DeviceCMYK colours under an RGB output intent");
        if (components_ == 4 && (s == "rg" || s == "RG")) Add("DeviceRGB colours under a CMYK output intent");
        if (s == "ID") {
          // Inline picture data runs to "EI" after white space.
          int32_t p = lex.Position();
          while (p + 2 < n && !(TPdfLexer::IsWhite(data[static_cast<size_t>(p)]) && data[static_cast<size_t>(p) + 1] == 'E' &&
                                data[static_cast<size_t>(p) + 2] == 'I'))
            ++p;
          lex.Seek(std::min(n, p + 3));
        }
      } else if (t.kind == TPdfLexToken::kName) {
        const bool inlinespace = back.kind == TPdfLexToken::kName && (lex.Text(back) == "/CS" || lex.Text(back) == "/ColorSpace");
        if (s == "/DeviceCMYK" || (inlinespace && s == "/CMYK")) ColourSpaceName({}, "/DeviceCMYK");
        if (s == "/DeviceRGB" || (inlinespace && s == "/RGB")) ColourSpaceName({}, "/DeviceRGB");
        if (inlinespace && (s == "/LZW" || s == "/LZWDecode")) Add("LZW compression");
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
  if (file.size() > static_cast<size_t>(INT32_MAX)) return {"the file is too large to be checked"};
  return TChecker(file).Run();
}

}  // namespace vellumor
