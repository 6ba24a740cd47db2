// Type3 glyph procedures: each glyph stream of a /CharProcs dictionary read into one record of
// the font's glyph list, decoded, for the painter to interpret when it draws the glyph.
#include "document/Document.h"
#include "document/DictValues.h"

namespace vellumor {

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
}

}  // namespace vellumor
