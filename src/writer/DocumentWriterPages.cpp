// The page tree of the output: one Pages node with every live page directly under it, each page
// dictionary written anew from the entries the reader kept, the new content stream of every
// changed page, and each page's /Annots array.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/FlatePacking.h"
#include "core/Helpers.h"
#include "document/Document.h"
#include "document/UndoPacking.h"
#include "writer/ObjectExtent.h"
#include "writer/ResourceKeys.h"

namespace vellumor {

namespace {

int KindOfKey(std::string_view key) {
  for (int k = kResColorSpace; k <= kResProperties; ++k)
    if (key == kResourceKindKey[k]) return k;
  return 0;
}

bool PageHas(const TPageRec& p, int kind) {
  switch (kind) {
    case kResColorSpace: return p.hascolorspace;
    case kResXObject: return p.hasxobject;
    case kResExtGState: return p.hasextgstate;
    case kResFont: return p.hasfont;
    case kResPattern: return p.haspattern;
    case kResShading: return p.hasshading;
    default: return p.hasproperties;
  }
}

std::string BoxText(const TPageBox& b) {
  return "[ " + PlainNumber(b.x1) + " " + PlainNumber(b.y1) + " " + PlainNumber(b.x2) + " " + PlainNumber(b.y2) + " ]";
}

// The text of the box written last: the pages of a long file mostly have one size, and the
// numbers' shortest form is the costly part of a page dictionary.
class TBoxTexts {
 public:
  const std::string& Of(const TPageBox& b) {
    if (!valid_ || std::memcmp(&b, &box_, sizeof b) != 0) {
      box_ = b;
      text_ = BoxText(b);
      valid_ = true;
    }
    return text_;
  }

 private:
  TPageBox box_{};
  std::string text_;
  bool valid_ = false;
};

void AppendNumber(std::string& s, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// Whether key is new among the keys of a page dictionary, which it joins. A page has a handful,
// looked through in a list; a hostile one with thousands goes to a set.
bool FirstTime(std::vector<std::string_view>& keys, std::unordered_set<std::string_view>& many, std::string_view key) {
  constexpr size_t kListed = 16;
  if (keys.size() < kListed) {
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
    keys.push_back(key);
    return true;
  }
  if (many.empty()) many.insert(keys.begin(), keys.end());
  return many.insert(key).second;
}

// "/Key n g R".
void WriteReference(TPdfWriter& w, std::string_view key, int32_t obj, int32_t gen) {
  std::string& line = w.line;
  line.assign(key);
  line += ' ';
  AppendNumber(line, obj);
  line += ' ';
  AppendNumber(line, gen);
  line += " R";
  w.WritePDFLine(line);
}

}  // namespace

void TDocument::WritePageEntry(TPdfWriter& w, const TPageRec& page, const std::vector<std::string_view>& t,
                               const std::unordered_set<int32_t>& todel) {
  std::string& line = w.line;
  line.clear();
  const bool resources = t.size() > 1 && t[0] == "/Resources" && t[1] == "<<";
  size_t i = 0;
  int depth = 0;
  auto add = [&](std::string_view token) {
    if (!line.empty()) line += ' ';
    line += token;
  };
  std::string key;
  while (i < t.size()) {
    const std::string_view tok = t[i];
    add(tok);
    ++i;
    if (!resources) continue;
    if (tok == "<<") {
      ++depth;
      if (depth == 1) {
        // A direct resource dictionary: the categories it lacks, with the new entries.
        static const int order[7] = {kResXObject, kResColorSpace, kResShading, kResPattern, kResExtGState, kResFont,
                                     kResProperties};
        for (int kind : order) {
          if (PageHas(page, kind)) continue;
          if (kind == kResProperties && w.restexts[kind].empty()) continue;
          line += ' ';
          line += kResourceKindKey[kind];
          line += " << ";
          line += w.restexts[kind];
          line += " >> ";
        }
      }
      continue;
    }
    if (tok == ">>") {
      --depth;
      continue;
    }
    const int kind = depth == 1 ? KindOfKey(tok) : 0;
    if (kind == 0 || i >= t.size() || t[i] != "<<") continue;
    // A category sub-dictionary: the new entries first, then the kept ones that stay.
    add("<<");
    ++i;
    if (!w.restexts[kind].empty()) add(w.restexts[kind]);
    while (i < t.size() && t[i] != ">>") {
      const size_t keyat = i++;
      size_t end = i;
      int32_t obj = -1;
      if (end < t.size() && (t[end] == "<<" || t[end] == "[")) {
        int d = 0;
        for (; end < t.size(); ++end) {
          if (t[end] == "<<" || t[end] == "[") ++d;
          if ((t[end] == ">>" || t[end] == "]") && --d == 0) {
            ++end;
            break;
          }
        }
      } else if (end + 2 < t.size() && t[end + 2] == "R") {
        ParseInteger(t[end], obj);
        end += 3;
      } else if (end < t.size()) {
        ++end;
      }
      bool drop = obj > 0 && todel.count(obj);
      if (!drop && !refnames.empty()) {
        key.assign(t[keyat]);
        drop = !refnames.count(key);
      }
      for (size_t k = keyat; k < end && k < t.size(); ++k)
        if (!drop) add(t[k]);
      i = end;
    }
    if (i < t.size()) {
      add(">>");
      ++i;
    }
  }
  w.WritePDFLine(line);
}

void TDocument::WritePages(TPdfWriter& w) {
  // The numbers the pages are written under: their own, unless another object of this save
  // has it (the same page listed twice, a catalog whose /Pages names a page, number 0).
  const uint32_t count = pages.Count();
  std::vector<int32_t> num(count, 0), gen(count, 0);
  std::unordered_set<int32_t> taken;
  if (pagessetted) taken.insert(w.pagesnodeobj);
  for (uint32_t p = 0; p < count; ++p) {
    const TPageRec& page = pages[p];
    if (page.deleted) continue;
    int32_t n = page.obj, g = page.gen;
    if (n <= 0 || w.written.count(n) || !taken.insert(n).second) {
      n = w.TakeExtraNumber();
      g = 0;
      taken.insert(n);
    }
    num[p] = n;
    gen[p] = g;
  }
  // Links made in the program name their target pages by these numbers.
  w.annots.pagenums.assign(count, {0, 0});
  for (uint32_t p = 0; p < count; ++p) w.annots.pagenums[p] = {num[p], gen[p]};

  if (pagessetted) {
    w.objpos = w.out.Position();
    w.StartObject(w.pagesnodeobj, w.pagesnodegen);
    w.WritePDFLine("<<");
    w.WritePDFLine("/Type /Pages");
    std::string kids = "/Kids [ ";
    int32_t live = 0;
    for (uint32_t p = 0; p < count; ++p) {
      if (pages[p].deleted) continue;
      kids += std::to_string(num[p]) + " " + std::to_string(gen[p]) + " R ";
      ++live;
    }
    kids += "]";
    w.WritePDFLine(kids);
    w.WritePDFLine("/Count " + std::to_string(live));
    w.WritePDFLine(">>");
    w.WritePDFLine("endobj");
  }

  // A page rewritten by a command that snapshots at the writer's level (the repair) was packed
  // then; nothing below changes a page's content before it is written. A content held packed
  // was packed as the writer packs it, and is written as it is.
  std::vector<TPageRec*> rewritten(count, nullptr);
  for (uint32_t p = 0; p < count; ++p)
    if (!pages[p].deleted && pages[p].changed && !pages[p].content.PackedBytes()) rewritten[p] = &pages[p];
  const std::vector<const std::vector<uint8_t>*> packedof = SnapshotsPackedAsSaved(rewritten);

  std::unordered_set<int32_t> todel;
  for (uint32_t i = 0; i < todellist.Count(); ++i) todel.insert(todellist[i].obj);
  std::vector<std::string_view> tokens, keys;
  std::unordered_set<std::string_view> manykeys;
  TBoxTexts mediaboxes, cropboxes;
  std::vector<uint8_t> zbuf;
  for (uint32_t p = 0; p < count; ++p) {
    TPageRec& page = pages[p];
    if (page.deleted) continue;
    if (AbortRequested()) {
      w.aborted = true;
      return;
    }
    if (w.out.Failed()) return;
    // A content the copy could not take (its object's header too damaged for it) is written anew
    // from what the opening read of it: else the page would name an object the file lacks.
    bool newcontent = page.changed;
    if (!newcontent && page.contentdecoded && page.contentlen > 0 && page.contentrefs)
      for (uint32_t c = 0; c < page.contentrefs->Count() && !newcontent; ++c) {
        const TContentRef& ref = (*page.contentrefs)[c];
        newcontent = ref.valid && ref.obj > 0 && !w.written.count(ref.obj);
      }
    int32_t contentobj = 0, contentgen = 0;
    if (newcontent) {
      // The whole content in one new stream: under the number planned for a shared stream,
      // else the first stream's, else (a page without content) a number of its own.
      // A number a page or the Pages node is written under is never the content's (a damaged
      // file may name a page object as another page's content).
      if (page.sharedcontentobj > 0) {
        contentobj = page.sharedcontentobj;
      } else if (page.contentrefs && page.contentrefs->Count() > 0 && (*page.contentrefs)[0].valid &&
                 (*page.contentrefs)[0].obj > 0 && !w.written.count((*page.contentrefs)[0].obj) &&
                 !taken.count((*page.contentrefs)[0].obj)) {
        contentobj = (*page.contentrefs)[0].obj;
        contentgen = (*page.contentrefs)[0].gen;
      } else {
        contentobj = w.TakeExtraNumber();
      }
      const std::vector<uint8_t>* packed = packedof[p] ? packedof[p] : page.content.PackedBytes();
      if (!packed) {
        const auto& content = page.content.Bytes();
        if (!FlatePack(content.data(), content.size(), zbuf)) {
          w.aborted = true;
          saveerror = u"The content of page " + NumberText(p + 1) + u" could not be compressed.";
          DocumentError(saveerror);
          return;
        }
      }
      page.contentoutpos = static_cast<int32_t>(std::min<int64_t>(w.out.Position(), INT32_MAX));
      w.StartObject(contentobj, contentgen);
      // /Length is the data's own length; the end of line after it is not part of the data.
      const std::vector<uint8_t>& bytes = packed ? *packed : zbuf;
      w.WritePDFLine("<< /Length " + std::to_string(bytes.size()) + " /Filter /FlateDecode >>");
      w.WritePDFLineLF("stream");
      w.out.Write(bytes.data(), bytes.size());
      w.out.WriteByte(10);
      w.WritePDFLine("endstream");
      w.WritePDFLine("endobj");
      zbuf.clear();
      zbuf.shrink_to_fit();
    }

    page.pageoutpos = static_cast<int32_t>(std::min<int64_t>(w.out.Position(), INT32_MAX));
    w.StartObject(num[p], gen[p]);
    w.WritePDFLine("<<");
    keys.clear();
    manykeys.clear();
    bool typewritten = false;
    for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e) {
      tokens.clear();
      (*page.resdirs)[e].ForEachToken([&](std::string_view tok) { tokens.push_back(tok); });
      const std::vector<std::string_view>& t = tokens;
      if (t.empty() || t[0].empty() || t[0][0] != '/') continue;
      const std::string_view key = t[0];
      if (key == "/Parent" || key == "/Annots" || key == "/Rotate" || key == "/MediaBox" || key == "/CropBox" ||
          key == "/Kids" || key == "/Count")
        continue;
      if (key == "/Contents" && newcontent) continue;
      if (key == "/AA" && removeopenaction) continue;
      // The page's own entry comes first; the same key inherited from the tree is not repeated.
      if (!FirstTime(keys, manykeys, key)) continue;
      if (key == "/Type") {
        w.WritePDFLine("/Type /Page");
        typewritten = true;
        continue;
      }
      WritePageEntry(w, page, t, todel);
    }
    if (!typewritten) w.WritePDFLine("/Type /Page");
    // A page without resources of its own or inherited gets the entries every page receives
    // (the colour space of regenerated PDF/A content).
    if (FirstTime(keys, manykeys, "/Resources")) {
      std::string resources;
      for (int kind = kResColorSpace; kind <= kResProperties; ++kind)
        if (!w.restexts[kind].empty())
          resources += std::string(" ") + kResourceKindKey[kind] + " << " + w.restexts[kind] + " >>";
      if (!resources.empty()) w.WritePDFLine("/Resources <<" + resources + " >>");
    }
    // The array the file has, written over; else a number of its own.
    int32_t annotsobj = 0, annotsgen = 0;
    if (p < w.annots.annotsarrays.size()) std::tie(annotsobj, annotsgen) = w.annots.annotsarrays[p];
    if (annotsobj <= 0 || w.written.count(annotsobj)) {
      annotsobj = w.TakeExtraNumber();
      annotsgen = 0;
    }
    if (newcontent) WriteReference(w, "/Contents", contentobj, contentgen);
    w.line.assign("/MediaBox ");
    w.line += mediaboxes.Of(page.mediabox);
    w.WritePDFLine(w.line);
    if (page.hascropbox) {
      w.line.assign("/CropBox ");
      w.line += cropboxes.Of(page.cropbox);
      w.WritePDFLine(w.line);
    }
    WriteReference(w, "/Annots", annotsobj, annotsgen);
    w.line.assign("/Rotate ");
    AppendNumber(w.line, page.rotate);
    w.WritePDFLine(w.line);
    if (pagessetted) WriteReference(w, "/Parent", w.pagesnodeobj, w.pagesnodegen);
    w.WritePDFLine(">>");
    w.WritePDFLine("endobj");

    // The shown box follows the boxes just written: the CropBox inside the MediaBox, as readers
    // show the page (and as the painter lays it out), else the MediaBox.
    page.pagebox = page.mediabox;
    if (page.hascropbox) {
      page.pagebox = page.cropbox;
      page.pagebox.x1 = std::max(page.cropbox.x1, page.mediabox.x1);
      page.pagebox.y1 = std::max(page.cropbox.y1, page.mediabox.y1);
      page.pagebox.x2 = std::min(page.cropbox.x2, page.mediabox.x2);
      page.pagebox.y2 = std::min(page.cropbox.y2, page.mediabox.y2);
    }

    // The /Annots array, then the annotations written anew.
    w.StartObject(annotsobj, annotsgen);
    w.WritePDFLine(AnnotsArrayText(w, p));
    w.WritePDFLine("endobj");
    TPageRec* const current = apage;
    apage = &page;
    WriteAnnotations(w);
    apage = current;
  }
  // Field nodes kept in the list of a deleted page whose fields live on.
  WriteDetachedFieldNodes(w);
}

}  // namespace vellumor
