// Pictures given new pixels: by the user (a file, an edited copy), by the colour conversions and
// by the folder search and replace. Masks stay what they are: a soft mask converted to a plate
// would change the transparency it stands for, and a stencil written in grey stops being one.
#include "document/Document.h"
#include "images/DepthPromotion.h"

namespace vellumor {

void TDocument::TakeOverPicture(TBild& b, dib picture) {
  FreeDib(b.di);
  b.di = std::move(picture);
  b.changed = true;
  if (b.toincludeonlyref) {
    b.toinclude = true;
    b.toincludeonlyref = false;
    b.obj = 0;
  }
}

bool TDocument::SetPictureBitmap(int32_t objnr, dib picture) {
  if (!picture.poi || objnr < 0 || static_cast<uint32_t>(objnr) >= texte.Count()) return false;
  ttext& o = *texte.GetObject(static_cast<uint32_t>(objnr));
  if (o.bildnr == -1) {
    if (o.page < 1 || static_cast<uint32_t>(o.page) > pages.Count()) return false;
    if (o.bilddi) FreeDib(*o.bilddi);
    o.bilddi = std::make_shared<dib>(std::move(picture));
    apage = pages.GetObject(static_cast<uint32_t>(o.page - 1));
    WriteInlineImageNew();
    InterpretPageAgain(o.page - 1);
    return true;
  }
  if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= bilder.Count()) return false;
  TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
  const bool deep = DibBitCount(picture) > 2;
  TakeOverPicture(b, std::move(picture));
  if (deep) b.imagemask = false;
  return true;
}

TPlate TDocument::PlateOfSwitches() const {
  if (tocyan) return TPlate::Cyan;
  if (tomagenta) return TPlate::Magenta;
  if (toyellow) return TPlate::Yellow;
  if (toblack) return TPlate::Black;
  return TPlate::None;
}

namespace {

bool ConvertiblePicture(const TBild& b) {
  return (b.obj > 0 || b.toinclude) && !b.isform && !b.bildisasmask && !b.imagemask;
}

}  // namespace

int32_t TDocument::ConvertAllPics(const std::function<bool(uint32_t)>& stop) {
  int32_t done = 0;
  const TPlate plate = PlateOfSwitches();
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    if (stop && stop(i)) break;
    if (!ConvertiblePicture(bilder[i]) || !DecodePictureOnDemand(i)) continue;
    dib work = MakeDIBCopy(bilder[i].di);
    if (!work.poi) continue;
    DepthUpTo(work, 24);
    dib result = toblackwhite ? ConvertPicToBlackWhite(work, toblackwhitetreshold)
                              : ConvertPicToGray(work, plate, RGBTOCMYK);
    FreeDib(work);
    if (!result.poi) continue;
    TakeOverPicture(bilder[i], std::move(result));
    ++done;
  }
  return done;
}

int32_t TDocument::ReplaceMatchingPictures(const dib& search, const dib& replacement, int32_t tolerance) {
  int32_t done = 0;
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    const TBild& b = bilder[i];
    if ((b.obj <= 0 && !b.toinclude) || b.isform || b.bildisasmask || !DecodePictureOnDemand(i)) continue;
    dib work = MakeDIBCopy(b.di);
    if (!work.poi) continue;
    DepthUpTo(work, 24);
    const bool match = PicturesMatch(work, search, tolerance);
    FreeDib(work);
    if (!match) continue;
    dib copy = MakeDIBCopy(replacement);
    if (!copy.poi) continue;
    TakeOverPicture(bilder[i], std::move(copy));
    ++done;
  }
  return done;
}

}  // namespace vellumor
