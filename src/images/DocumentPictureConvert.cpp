// Pictures given new pixels: by the user (a file, an edited copy), by the colour conversions and
// by the folder search and replace. Masks stay what they are: a soft mask converted to a plate
// would change the transparency it stands for, and a stencil written in grey stops being one.
#include <algorithm>

#include "document/Document.h"
#include "images/DepthPromotion.h"

namespace vellumor {

// Gives pictures new pixels, whether set singly, converted to grey, a plate or black and white, or
// replaced where they match a search picture. Pictures in bilder end in TakeOverPicture, which
// swaps the bitmap and marks the entry changed; inline pictures belong to a page object and are
// written back into the page content through WriteInlineImageNew, after which the page is
// interpreted again. The conversions work on a 24-bit copy, so a picture whose conversion fails
// keeps its old pixels.
void TDocument::TakeOverPicture(TBild& b, dib picture) {
  FreeDib(b.di);
  b.di = std::move(picture);
  b.changed = true;
  // An entry that only referred to an existing object can't do so with new pixels: it drops the
  // object number and becomes a picture to include, which ConvertiblePicture still accepts through
  // toinclude.
  if (b.toincludeonlyref) {
    b.toinclude = true;
    b.toincludeonlyref = false;
    b.obj = 0;
  }
}

bool TDocument::SetPictureBitmap(int32_t objnr, dib picture) {
  if (!picture.poi || objnr < 0 || static_cast<uint32_t>(objnr) >= texte.Count()) return false;
  ttext& o = *texte.GetObject(static_cast<uint32_t>(objnr));
  // A bildnr of -1 marks an inline picture, whose bitmap hangs on the object itself; other values
  // index bilder. Pages count from 1 in o.page but from 0 in pages and InterpretPageAgain.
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
  // Read before the move hands the bitmap over. A picture deeper than 2 bits can't serve as a
  // stencil, so it loses the imagemask flag; a 1-bit one keeps whatever flag it had.
  const bool deep = DibBitCount(picture) > 2;
  TakeOverPicture(b, std::move(picture));
  if (deep) b.imagemask = false;
  return true;
}

// The first switch set wins: with tocyan and toblack both on, the plate is Cyan. None is the
// answer when no switch is on.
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

// Returns how many pictures were replaced. Here stop ends the run by returning true, whereas
// nextpage in ConvertInlinePictures ends it by returning false.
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
    TBild& b = bilder[i];
    if (b.istransparent && b.transmaskvalues == 6) {
      // The colour key follows the pixels: its two ends converted as they are, on every channel.
      auto level = [&](int32_t r, int32_t g, int32_t bl) {
        dib one;
        newdib(one, 1, 1, 24);
        if (!one.poi) return 0;
        one.poi[0] = static_cast<uint8_t>(bl), one.poi[1] = static_cast<uint8_t>(g), one.poi[2] = static_cast<uint8_t>(r);
        const dib c = toblackwhite ? ConvertPicToBlackWhite(one, toblackwhitetreshold) : ConvertPicToGray(one, plate, RGBTOCMYK);
        // A black-and-white result yields 0 or 1 here, scaled below to 0 or 255; a failed
        // conversion counts as 0.
        const uint32_t v = c.poi ? getpixel(c, 0, 0) : 0;
        return static_cast<int32_t>(toblackwhite ? v * 255 : v);
      };
      // transmask holds a low and a high value for each channel in turn, so the even entries form
      // one colour and the odd entries the other.
      const int32_t lo = level(b.transmask[0], b.transmask[2], b.transmask[4]);
      const int32_t hi = level(b.transmask[1], b.transmask[3], b.transmask[5]);
      for (int c = 0; c < 3; ++c) {
        // Conversion can reverse the two ends: levels 200 and 40 must become the range 40 to 200,
        // since a low end above the high end would match nothing.
        b.transmask[2 * c] = std::min(lo, hi);
        b.transmask[2 * c + 1] = std::max(lo, hi);
      }
    }
    TakeOverPicture(b, std::move(result));
    ++done;
  }
  return done;
}

int32_t TDocument::ConvertInlinePictures(const std::function<bool(int32_t)>& nextpage) {
  int32_t done = 0;
  const TPlate plate = PlateOfSwitches();
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    const int32_t pagenr = static_cast<int32_t>(i) + 1;
    if (nextpage && !nextpage(pagenr)) break;
    if (!pages[i].contentdecoded) continue;
    InterpretPageAgain(static_cast<int32_t>(i));
    std::vector<uint32_t> inline_;
    for (uint32_t k = 0; k < texte.Count(); ++k) {
      const ttext& o = texte[k];
      if (o.page == pagenr && o.objtyp == kObjPicture && o.bildnr == -1 && o.bilddi && o.bilddi->poi && !o.imask)
        inline_.push_back(k);
    }
    // From the last to the first: a rewritten image moves only the bytes after it.
    std::sort(inline_.begin(), inline_.end(),
              [this](uint32_t a, uint32_t b) { return texte[a].streampos > texte[b].streampos; });
    bool changed = false;
    // With images at 100 and 500, rewriting the one at 500 first leaves position 100 valid. The
    // page is interpreted again only after this loop, so the collected indexes are used on the
    // list they came from.
    for (uint32_t k : inline_) {
      ttext& o = *texte.GetObject(k);
      dib work = MakeDIBCopy(*o.bilddi);
      if (!work.poi) continue;
      DepthUpTo(work, 24);
      dib result = toblackwhite ? ConvertPicToBlackWhite(work, toblackwhitetreshold)
                                : ConvertPicToGray(work, plate, RGBTOCMYK);
      FreeDib(work);
      if (!result.poi) continue;
      o.bilddi = std::make_shared<dib>(std::move(result));
      // WriteInlineImageNew takes the picture from atext and the page from apage, so both must be
      // set before the call.
      atext = &o;
      apage = pages.GetObject(i);
      WriteInlineImageNew();
      changed = true;
      ++done;
    }
    if (changed) {
      InterpretPageAgain(static_cast<int32_t>(i));
      pages[i].repaintneeded = true;
      SetStateToModified();
    }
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
    // The comparison sees 24-bit pixels whatever the stored depth; the copy is freed whether or
    // not it matches.
    DepthUpTo(work, 24);
    const bool match = PicturesMatch(work, search, tolerance);
    FreeDib(work);
    if (!match) continue;
    // Each match needs a bitmap of its own, because TakeOverPicture frees the old one when that
    // entry is next replaced.
    dib copy = MakeDIBCopy(replacement);
    if (!copy.poi) continue;
    TakeOverPicture(bilder[i], std::move(copy));
    ++done;
  }
  return done;
}

}  // namespace vellumor
