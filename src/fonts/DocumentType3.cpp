// Type3 glyph procedures: each glyph stream of a /CharProcs dictionary read into one record of
// the font's glyph list, decoded, for the painter to interpret when it draws the glyph.
//
// The glyphs are interpreted like content known on every page, so the pictures of the font's own
// /Resources join the picture list under names unique in the document, known on every page, and
// the glyph procedures are rewritten to use those names (as the resources of forms are).
#include "document/Document.h"
#include "document/DictValues.h"
#include "interpret/ResourceRenaming.h"

namespace vellumor {

namespace {

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(static_cast<char>(c));
  return out;
}

void ReadType3Pictures(TDocument& f, TFontRec& font) {
  const int32_t saved = f.fpos;
  int32_t respos = -1;
  ForEachDictEntry(f, font.fontdictpos, [&](const TDirEntry& e) {
    int32_t pos = 0;
    if (respos < 0 && !e.tokens.empty() && e.tokens[0] == "/Resources" && ResolveDictPosition(f, e, pos)) respos = pos;
  });
  int32_t xobjects = -1;
  if (respos >= 0)
    ReadResourceCategories(f, respos, kOwnerResourceKindKeys, [&](size_t k, int32_t pos) {
      if (k + 1 == TRessRename::rkXObject) xobjects = pos;
    });
  std::vector<TResourceEntry> entries;
  if (xobjects >= 0)
    ForEachResourceEntry(f, xobjects, TRessRename::kDirectResource, [&](std::u16string name, int32_t obj, int32_t gen) {
      entries.push_back(TResourceEntry{std::move(name), obj, gen});
    });
  TRenameMaps maps;
  for (const TResourceEntry& e : entries) {
    int32_t pos = e.gen;
    if (e.obj != TRessRename::kDirectResource) {
      if (!f.findobjstart(e.obj, e.gen)) continue;
      pos = f.fpos;
    }
    const std::u16string newname = u"/typethreepic" + TDocument::NumberText(f.bilder.Count());
    TBild* b = f.NewPictureRecord(pos, e.obj == TRessRename::kDirectResource ? 0 : e.obj,
                                  e.obj == TRessRename::kDirectResource ? 0 : e.gen);
    if (!b) break;
    b->isrenamedfromXObject = true;
    b->toincludename = newname;
    f.abild = b;
    f.ReadInPicInfoDir();
    maps.bykind[TRessRename::rkXObject - 1].emplace(TPdfFile::UnescapeName(Narrow(e.name)), Narrow(newname));
  }
  f.fpos = saved;
  if (maps.Empty() || !font.glyphprocs) return;
  TPdfFile scratch;
  for (uint32_t k = 0; k < font.glyphprocs->Count(); ++k) {
    TGlyphProc& g = (*font.glyphprocs)[k];
    if (g.data.empty()) continue;
    if (std::optional<std::vector<uint8_t>> renamed =
            RenameResourceNamesIfAny(scratch, g.data.data(), g.data.size(), maps)) {
      g.data = std::move(*renamed);
      g.datalen = static_cast<int32_t>(g.data.size());
    }
  }
}

}  // namespace

void TDocument::ReadType3GlyphProcs() {
  if (!afont || !afont->hascharprocs) return;
  TFontRec& font = *afont;
  const int32_t fontnr = fonts.CurrentIndex();
  if (!font.glyphprocs) font.glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&achar);

  SeekFile(font.charprocspos);
  {
    ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      int32_t obj = 0, gen = 0;
      // Only references name glyph streams; anything else in the dictionary is ignored.
      if (!IsReference(t) || !ReferenceNumbers(t, obj, gen)) return;
      const int32_t saved = fpos;
      if (findobjstart(obj, gen)) {
        if (TGlyphProc* g = font.glyphprocs->Add()) {
          g->objects = std::make_unique<TDynaArray<ttext>>(&atext);
          for (char c : t[0]) g->name.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
          g->pos = fpos;
        }
      }
      fpos = saved;
    });
  }

  const std::u16string suffix = MessageText(14) + NumberText(fontnr);
  for (uint32_t k = 0; k < font.glyphprocs->Count(); ++k) {
    TGlyphProc& g = *font.glyphprocs->GetObject(k);
    SeekFile(g.pos);
    if (ReadFontStream(g.filters, g.hasfilters, g.streamlen, g.haslen, suffix)) {
      sbuf.resize(static_cast<size_t>(slen));
      g.data = std::move(sbuf);
      g.datalen = slen;
    }
    sbuf.clear();
    slen = 0;
  }
  ReadType3Pictures(*this, *fonts.GetObject(static_cast<uint32_t>(fontnr)));
}

}  // namespace vellumor
