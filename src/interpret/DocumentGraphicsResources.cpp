// Reading the graphics resources of the document: colour spaces, graphics states with their
// soft masks, optional-content properties, patterns and shadings. Page loading (and the merging
// of form resources) makes the records; these readers fill the ones not read yet, so loading may
// call them again after each pass. The reading itself is the standalone code of ColorSpaces,
// GraphicsStates, OptionalContent and PatternsShadings; here it meets the document's lists, the
// status lines of the opening window and its progress.
#include <cmath>

#include "document/Document.h"
#include "interpret/ColorSpaces.h"
#include "interpret/GraphicsStates.h"
#include "interpret/OptionalContent.h"
#include "interpret/PatternsShadings.h"

namespace vellumor {

namespace {

TStatusLine StatusOf(TDocument& form) {
  return [&form](const std::u16string& line) { form.AddToStatusMemo(line); };
}

}  // namespace

void TDocument::ReadInColors() {
  AddToStatusMemo(MessageText(7) + NumberText(colors.Count()));
  const uint32_t n = colors.Count();
  for (uint32_t i = 0; i < n; ++i) {
    SetProStatus(static_cast<int32_t>((i + 1) * 100 / n));
    ReadInAColor(colors.GetObject(i));
  }
}

void TDocument::ReadInAColor(TTColor* color) {
  if (!color) return;
  const int32_t saved = fpos;
  ReadAColorSpace(*this, *color, CMYKTORGB, StatusOf(*this));
  fpos = saved;
}

int32_t TDocument::AddMaskGroupPicture(int32_t pos, int32_t obj, int32_t gen) {
  TBild* b = NewPictureRecord(pos, obj, gen);
  if (!b) return 0;
  b->bildisasmask = true;
  return static_cast<int32_t>(bilder.Count());
}

void TDocument::ReadInExtGState() {
  const TAddMaskGroup addgroup = [this](int32_t pos, int32_t obj, int32_t gen) {
    return AddMaskGroupPicture(pos, obj, gen);
  };
  for (uint32_t i = 0; i < GStates.Count(); ++i) {
    TGStateRec* g = GStates.GetObject(i);
    if (!g->interpreted) ReadAnExtGState(*this, *g, addgroup);
  }
}

void TDocument::ReadInSMask(TSMask& sm) {
  ReadASoftMask(*this, sm, [this](int32_t pos, int32_t obj, int32_t gen) { return AddMaskGroupPicture(pos, obj, gen); });
}

void TDocument::ReadInProperties() {
  for (uint32_t i = 0; i < properties.Count(); ++i) {
    TProperty* p = properties.GetObject(i);
    if (p->interpreted) continue;
    const int32_t saved = fpos;
    SeekFile(p->pos);
    ReadAProperty(*this, *p);
    fpos = saved;
  }
}

bool TDocument::GetVisibleFormProp(const TProperty* prop) {
  if (!prop) return true;
  return PropertyVisible(*prop, [this](int32_t obj, int32_t gen) { return getocgvisible(obj, gen); });
}

std::u16string TDocument::getocgname(int32_t tobj, int32_t tgen) {
  const TOCGroup* g = getocgpointer(tobj, tgen);
  return g ? g->name : std::u16string();
}

TOCGroup* TDocument::getocgpointer(int32_t tobj, int32_t tgen) {
  for (uint32_t i = 0; i < ocgs.Count(); ++i)
    if (ocgs[i].obj == tobj && ocgs[i].gen == tgen) return &ocgs[i];
  return nullptr;
}

void TDocument::ReadinShadings() {
  for (uint32_t i = 0; i < shadings.Count(); ++i) {
    if (shadings[i].interpreted) continue;
    shadings.GetObject(i);
    ReadInAShading();
  }
}

void TDocument::ReadInAShading() {
  if (!ashading) return;
  if (!ashading->color.pages) ashading->color.pages = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
  ReadAShading(*this, *ashading, CMYKTORGB, StatusOf(*this));
}

void TDocument::ReadinPatterns() {
  const TStatusLine status = StatusOf(*this);
  resentrycache.clear();
  rescategorycache.clear();
  for (uint32_t pass = 0; pass < static_cast<uint32_t>(limits::kMaxFormNesting); ++pass) {
    const uint32_t before = patterns.Count();
    for (uint32_t i = 0; i < patterns.Count(); ++i)
      if (!patterns[i].interpreted) ReadAPatternDict(*this, patterns[i], status);
    // A pattern's shading is read once: reading it again would drop the function it holds.
    for (uint32_t i = 0; i < patterns.Count(); ++i) {
      TPatternRec& p = patterns[i];
      if (!p.shadingsetted || p.shading.interpreted) continue;
      ashading = &p.shading;
      ReadAShading(*this, p.shading, CMYKTORGB, status);
    }
    for (uint32_t i = 0; i < patterns.Count(); ++i) {
      patterns.GetObject(i);
      ParsePatternRessourcen();
    }
    for (uint32_t i = 0; i < patterns.Count(); ++i) {
      patterns.GetObject(i);
      DeepParsePatternRessourcen();
    }
    const uint32_t count = patterns.Count();
    for (uint32_t i = 0; i < count; ++i) {
      TPatternRec* p = patterns.GetObject(i);
      if (p->interpreted) continue;
      SetProStatus(static_cast<int32_t>(std::lround((i + 1) * 100.0 / count)));
      if (!p->formpoi.empty()) ReplaceNames(p->formpoi, p->formlen, static_cast<int32_t>(i), true);
      p->interpreted = true;
    }
    ReLoadNewRessPics();
    if (patterns.Count() == before) break;
  }
}

}  // namespace vellumor
