// The page tree of the output: one Pages node with every live page directly under it, each page
// dictionary written anew from the entries the reader kept, the new content stream of every
// changed page, and each page's /Annots array.
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <tuple>
#include <unordered_map>

#include "core/Helpers.h"
#include "document/Document.h"
#include "document/UndoPacking.h"
#include "writer/ObjectExtent.h"
#include "writer/ResourceKeys.h"

namespace vellumor {

namespace {

int KindOfKey(const std::string& key) {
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

}  // namespace

void TDocument::WritePageEntry(TPdfWriter& w, const TPageRec& page, const std::vector<std::string>& t) {
  std::string& line = w.line;
  line.clear();
  std::unordered_set<int32_t> todel;
  for (uint32_t i = 0; i < todellist.Count(); ++i) todel.insert(todellist[i].obj);
  const bool resources = t.size() > 1 && t[0] == "/Resources" && t[1] == "<<";
  size_t i = 0;
  int depth = 0;
  auto add = [&](const std::string& token) {
    if (!line.empty()) line += ' ';
    line += token;
  };
  while (i < t.size()) {
    const std::string& tok = t[i];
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
          line += std::string(" ") + kResourceKindKey[kind] + " << " + w.restexts[kind] + " >> ";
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
      const bool drop = (obj > 0 && todel.count(obj)) || (!refnames.empty() && !refnames.count(t[keyat]));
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
  // then; nothing below changes a page's content before it is written.
  std::vector<TPageRec*> rewritten(count, nullptr);
  for (uint32_t p = 0; p < count; ++p)
    if (!pages[p].deleted && pages[p].changed) rewritten[p] = &pages[p];
  const std::vector<const std::vector<uint8_t>*> packedof = SnapshotsPackedAsSaved(rewritten);

  std::vector<uint8_t> zbuf;
  for (uint32_t p = 0; p < count; ++p) {
    TPageRec& page = pages[p];
    if (page.deleted) continue;
    if (AbortRequested()) {
      w.aborted = true;
      return;
    }
    if (w.out.Failed()) return;
    int32_t contentobj = 0, contentgen = 0;
    if (page.changed) {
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
      const auto& content = page.content.Bytes();
      const std::vector<uint8_t>* packed = packedof[p];
      uLongf zlen = packed ? static_cast<uLongf>(packed->size()) : compressBound(static_cast<uLong>(content.size()));
      if (!packed) {
        zbuf.resize(zlen);
        if (compress2(zbuf.data(), &zlen, content.data(), static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION) !=
            Z_OK) {
          w.aborted = true;
          saveerror = u"The content of page " + NumberText(p + 1) + u" could not be compressed.";
          DocumentError(saveerror);
          return;
        }
      }
      page.contentoutpos = static_cast<int32_t>(std::min<int64_t>(w.out.Position(), INT32_MAX));
      w.StartObject(contentobj, contentgen);
      // /Length is the data's own length; the end of line after it is not part of the data.
      w.WritePDFLine("<< /Length " + std::to_string(zlen) + " /Filter /FlateDecode >>");
      w.WritePDFLineLF("stream");
      w.out.Write(packed ? packed->data() : zbuf.data(), zlen);
      w.out.WriteByte(10);
      w.WritePDFLine("endstream");
      w.WritePDFLine("endobj");
      zbuf.clear();
      zbuf.shrink_to_fit();
    }

    page.pageoutpos = static_cast<int32_t>(std::min<int64_t>(w.out.Position(), INT32_MAX));
    w.StartObject(num[p], gen[p]);
    w.WritePDFLine("<<");
    std::unordered_set<std::string> keys;
    bool typewritten = false;
    for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e) {
      const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
      if (t.empty() || t[0].empty() || t[0][0] != '/') continue;
      const std::string& key = t[0];
      if (key == "/Parent" || key == "/Annots" || key == "/Rotate" || key == "/MediaBox" || key == "/CropBox" ||
          key == "/Kids" || key == "/Count")
        continue;
      if (key == "/Contents" && page.changed) continue;
      if (key == "/AA" && removeopenaction) continue;
      // The page's own entry comes first; the same key inherited from the tree is not repeated.
      if (!keys.insert(key).second) continue;
      if (key == "/Type") {
        w.WritePDFLine("/Type /Page");
        typewritten = true;
        continue;
      }
      WritePageEntry(w, page, t);
    }
    if (!typewritten) w.WritePDFLine("/Type /Page");
    // A page without resources of its own or inherited gets the entries every page receives
    // (the colour space of regenerated PDF/A content).
    if (!keys.count("/Resources")) {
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
    if (page.changed)
      w.WritePDFLine("/Contents " + std::to_string(contentobj) + " " + std::to_string(contentgen) + " R");
    w.WritePDFLine("/MediaBox " + BoxText(page.mediabox));
    if (page.hascropbox) w.WritePDFLine("/CropBox " + BoxText(page.cropbox));
    w.WritePDFLine("/Annots " + std::to_string(annotsobj) + " " + std::to_string(annotsgen) + " R");
    w.WritePDFLine("/Rotate " + std::to_string(page.rotate));
    if (pagessetted)
      w.WritePDFLine("/Parent " + std::to_string(w.pagesnodeobj) + " " + std::to_string(w.pagesnodegen) + " R");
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
