// The appearance streams of a page's annotations: their dictionaries, decoded data and named
// resources. The interpreter finds resources by page and name only, so each appearance gets a
// pseudo page of its own (negative, never shared in one run) under which its fonts and forms are
// registered; the font and picture loaders then read them with the page resources.
#include <array>
#include <iterator>
#include <string_view>
#include <vector>

#include "annotations/CommentKeys.h"
#include "document/Document.h"
#include "document/DictValues.h"
#include "document/PageUse.h"
#include "document/TokenText.h"
#include "fonts/FontNumbers.h"
#include "interpret/ResourceRenaming.h"

namespace vellumor {

namespace {

// Where an appearance's resource dictionary and its category dictionaries lie: needed only while
// the page's appearances are read, so kept beside the records, not in them.
struct TEntryResources {
  int32_t respos = 0;
  bool hasresources = false;
  int32_t pos[std::size(kResourceKindKeys)] = {};
  bool has[std::size(kResourceKindKeys)] = {};
};

// The resource categories in the order the names are registered, which is the order of
// kResourceKindKeys.
constexpr std::array<int32_t, 6> kCategories{TRessRename::rkColorSpace, TRessRename::rkXObject,
                                             TRessRename::rkExtGState,  TRessRename::rkFont,
                                             TRessRename::rkPattern,    TRessRename::rkShading};
static_assert(kCategories.size() == std::size(kResourceKindKeys));

// The stream dictionary at the cursor (just behind the object header) and the stream's data.
void ReadAppearanceStream(TDocument& f, TAppearanceEntry& e, TEntryResources& r) {
  const int32_t start = f.fpos;
  {
    ForEachDictEntry(f, f.fpos, [&](const TDirEntry& entry) {
      const std::vector<std::string>& t = entry.tokens;
      if (t.empty()) return;
      if (t[0] == "/BBox" && t.size() > 6 && t[1] == "[") {
        std::array<double, 4> v{};
        if (ArrayNumbers(t, v))
          for (size_t i = 0; i < 4; ++i) e.bbox[i] = static_cast<float>(v[i]);
      } else if (t[0] == "/Matrix" && t.size() > 8 && t[1] == "[") {
        std::array<double, 6> v{};
        e.SetMatrix(ArrayNumbers(t, v) ? MatrixOf(v) : IdentityMatrix());
      } else if (t[0] == "/Resources") {
        e.resources = TokensAsLines(t, u"\r\n");
        int32_t pos = 0;
        if (ResolveDictPosition(f, entry, pos)) {
          r.respos = pos;
          r.hasresources = true;
        }
      }
    });
  }
  // /Filter and /Length, the data and its decoding are read as for every other stream.
  f.SeekFile(start);
  std::vector<std::string> filters;
  bool hasfilters = false, haslength = false;
  int32_t length = 0;
  const bool read = f.ReadFontStream(filters, hasfilters, length, haslength, TDocument::MessageText(24));
  if (read) {
    e.SetData(f.sbuf);
    e.decoded = true;
  } else {
    e.ClearData();  // an unsupported filter: the annotation is painted without its appearance
  }
  std::vector<uint8_t>().swap(f.sbuf);
  f.slen = 0;
}

// Where the category dictionaries of the resource dictionary at r.respos lie.
void ReadEntryCategories(TDocument& f, TEntryResources& r) {
  ReadResourceCategories(f, r.respos, kResourceKindKeys, [&](size_t k, int32_t pos) {
    r.pos[k] = pos;
    r.has[k] = true;
  });
}

}  // namespace

void TDocument::ReadAppearanceStreams() {
  if (!apage || !apage->annots) return;
  // Appearances that cannot be read are skipped without a word: the document still opens.
  const bool erbefore = er;
  TDynaArray<TComment>& list = *apage->annots;
  auto eachEntry = [&](auto&& each) {
    for (uint32_t i = 0; i < list.Count(); ++i) {
      TComment& c = list[i];
      if (!c.apps) continue;
      for (uint32_t k = 0; k < c.apps->Count(); ++k) each((*c.apps)[k]);
    }
  };

  // One element per entry, in the order of the walk.
  std::vector<TEntryResources> found;
  eachEntry([&](TAppearanceEntry& e) {
    found.emplace_back();
    if (e.pending && findobjstart(e.obj, e.gen)) ReadAppearanceStream(*this, e, found.back());
  });
  for (TEntryResources& r : found)
    if (r.hasresources) ReadEntryCategories(*this, r);
  size_t walked = 0;
  eachEntry([&](TAppearanceEntry& e) {
    const TEntryResources& r = found[walked++];
    for (size_t k = 0; k < kCategories.size(); ++k)
      if (r.has[k]) ReadFormResourceNames(kCategories[k], r.pos[k]);
    e.respage = apppagenr;
    --apppagenr;
  });

  // Fonts, forms, graphics states, colour spaces, shadings and patterns of the new names become
  // document records, known on their pseudo page: an appearance paints with the transparency,
  // colours and shadings of page content.
  // Names are appended and every earlier one was loaded by an earlier page: start behind them
  // (a scan from the first name made opening quadratic in the appearances of the document).
  uint32_t first = ressapp.Count();
  while (first > 0 && !ressapp[first - 1].loaded) --first;
  for (uint32_t i = first; i < ressapp.Count(); ++i) {
    if (ressapp[i].loaded) continue;
    ressapp[i].loaded = true;
    const TRessRename r = ressapp[i];
    const bool direct = r.obj == TRessRename::kDirectResource;
    int32_t pos = 0;
    if (!LocateResource(r, pos)) continue;
    if (r.kind == TRessRename::rkXObject) {
      TBild* b = NewPictureRecord(pos, r.obj, r.gen);
      if (!b) continue;
      if (TPageUse* u = b->picpages->Add()) {
        u->page = r.nr;
        u->name = r.oldname;
      }
      abild = b;
      ReadInPicInfoDir();
    } else if (r.kind == TRessRename::rkFont) {
      TFontRec* font = nullptr;
      if (!direct)
        for (uint32_t k = 0; k < fonts.Count() && !font; ++k)
          if (fonts[k].resname == r.oldname && fonts[k].fontobj == r.obj && fonts[k].fontgen == r.gen) font = &fonts[k];
      if (font) {
        // Page numbers and names are kept in step: the name under which each page knows it.
        if (!font->usepages) font->usepages = std::make_unique<TDynaArray<int32_t>>(&afpage);
        if (!font->resnames) font->resnames = std::make_unique<TDynaArray<std::u16string>>(&aname);
        if (int32_t* u = font->usepages->Add()) *u = r.nr;
        if (std::u16string* n = font->resnames->Add()) *n = r.oldname;
        continue;
      }
      font = NewFontRecord(r.oldname, pos, direct ? 0 : r.obj, direct ? 0 : r.gen);
      if (!font) continue;
      font->fromappearance = true;
      font->notfornewtext = true;
      if (int32_t* u = font->usepages->Add()) *u = r.nr;
    } else if (r.kind == TRessRename::rkExtGState || r.kind == TRessRename::rkColorSpace) {
      auto pseudo = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
      if (TPageUse* u = pseudo->Add()) {
        u->page = r.nr;
        u->name = r.oldname;
      }
      if (r.kind == TRessRename::rkExtGState) {
        if (TGStateRec* g = GStates.Add()) {
          g->pages = std::move(pseudo);
          g->salpha = g->alpha = 1;
          g->pos = pos;
        }
      } else if (TTColor* c = colors.Add()) {
        c->pages = std::move(pseudo);
        c->pos = pos;
      }
    } else if (r.kind == TRessRename::rkShading) {
      if (TShadingRec* sh = shadings.Add()) {
        sh->color.pages = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
        sh->page = r.nr;
        sh->name = r.oldname;
        sh->pos = pos;
      }
    } else if (r.kind == TRessRename::rkPattern) {
      if (TPatternRec* pat = patterns.Add()) {
        pat->page = r.nr;
        pat->matrix = IdentityMatrix();
        pat->name = r.oldname;
        pat->pos = pos;
      }
    }
  }
  if (!erbefore) er = false;
}

void TDocument::ReadFormResourceNames(int32_t category, int32_t position) {
  AddResourceRenames(*this, ressapp, category, position, apppagenr, [](TRessRename&) {});
}

void TDocument::InterPretComAppearances() {
  if (!apage || !apage->annots) return;
  TPageRec* const page = apage;
  TComment* const savedcom = acom;
  TAppearanceEntry* const savedapp = aapp;
  const bool savedundo = donotsaveundointerpret;
  donotsaveundointerpret = true;
  TDynaArray<TComment>& list = *page->annots;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    TComment& c = list[i];
    if (!c.apps) continue;
    for (uint32_t k = 0; k < c.apps->Count(); ++k) {
      TAppearanceEntry& e = (*c.apps)[k];
      if (!e.objects) e.objects = std::make_unique<TDynaArray<ttext>>(&atext);
      TMatrixx init;
      if (!AppearanceInitMatrix(e.Matrix(), e.bbox, (c.x2 - c.x1) * 72, (c.y2 - c.y1) * 72, init)) continue;
      if (e.DataSize() == 0) continue;
      int32_t len = e.DataSize();
      const std::span<const uint8_t> bytes = e.Data();
      std::vector<uint8_t> data(bytes.begin(), bytes.end());  // the interpreter may rewrite its buffer
      try {
        InterPretPage(data, len, e.respage + 1, false, true, &init, *e.objects, Ltexte, true, false, 0, 0);
      } catch (const std::exception&) {
        // the objects made until then stay
      }
      apage = page;
    }
  }
  donotsaveundointerpret = savedundo;
  apage = page;
  acom = savedcom;
  aapp = savedapp;
}

}  // namespace vellumor
