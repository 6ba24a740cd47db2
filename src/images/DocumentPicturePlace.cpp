// Putting pictures on pages: which pictures a page can draw, names for new ones, the new
// records, and the operators spliced around page content. The window's dialog supplies the
// choices; everything here works on the document alone.
#include <algorithm>

#include "core/Helpers.h"
#include "core/Random.h"
#include "document/Document.h"

namespace vellumor {

// Page p counts from 0. Each result pairs a picture's index in bilder with the name that draws it
// on this page; form XObjects are left out.
std::vector<TDocument::TPictureEntry> TDocument::PicturesOfPage(int32_t p) const {
  std::vector<TPictureEntry> out;
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    const TBild& b = bilder[i];
    if (!b.isimage || b.isform) continue;
    const TPageUse* use = nullptr;
    // picpages may be null, which counts as no use. The first use on the page decides the name, so
    // a picture is listed once even if the page has several names for it.
    for (uint32_t k = 0; b.picpages && k < b.picpages->Count(); ++k)
      if ((*b.picpages)[k].page == p) {
        use = &(*b.picpages)[k];
        break;
      }
    // The page's own name goes first. A picture marked toinclude but without a use here is still
    // offered, under its toincludename, on whatever page is asked for.
    if (use)
      out.push_back({i, use->name});
    else if (b.toinclude)
      out.push_back({i, b.toincludename});
  }
  return out;
}

std::u16string TDocument::NewPictureName(const std::filesystem::path& filename) const {
  std::u16string stem;
  // Only ASCII letters and digits stay, so the PDF name needs no escaping. The extension's letters
  // stay too: "my photo.jpg" gives "/myphotojpg".
  for (char16_t c : filename.filename().u16string())
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) stem += c;
  if (stem.empty()) stem = u"Pic";
  std::u16string name = u"/" + stem;
  // A name counts as taken if any page uses it, not just the current one. While it is, the loop
  // below appends random digits, so "/Pic" may become "/Pic4" and then "/Pic47".
  auto taken = [this](const std::u16string& n) {
    for (uint32_t i = 0; i < bilder.Count(); ++i) {
      const TBild& b = bilder[i];
      if (b.toinclude) {
        if (b.toincludename == n) return true;
        continue;
      }
      for (uint32_t k = 0; b.picpages && k < b.picpages->Count(); ++k)
        if ((*b.picpages)[k].name == n) return true;
    }
    return false;
  };
  while (taken(name)) name += static_cast<char16_t>(u'0' + RandomBelow(10));
  return name;
}

TBild& TDocument::AddNewPictureRecord(dib di, const std::u16string& name, bool istransparent,
                                      const int32_t transmask[6], int32_t transmaskvalues) {
  TBild& b = *NewPictureRecord(0, 0, 0);
  b.earlychange = 0;
  b.toincludename = StrToHeapWide(name);
  // The sizes must be read before di is moved into the record below.
  b.width = DibWidth(di);
  b.height = DibHeight(di);
  b.bpp = DibBitCount(di);
  b.toinclude = true;
  b.isimage = true;
  b.istransparent = istransparent;
  b.transmaskvalues = transmaskvalues;
  if (transmask) std::copy(transmask, transmask + 6, b.transmask);
  b.di = std::move(di);
  return b;
}

// The numbers in series count from 1. Those outside the document are passed over without counting
// as skipped; a number listed twice wraps its page twice.
int32_t TDocument::PlacePictureOnPages(const TPicturePlacement& p, const std::vector<int32_t>& series,
                                       uint32_t picture, bool checkname, int32_t& skipped) {
  skipped = 0;
  if (p.rect.left == p.rect.right || p.rect.top == p.rect.bottom) return 0;
  const TPictureOperators ops = PictureOperators(p);
  const std::string before = WideToByteString(ops.before), after = WideToByteString(ops.after);
  int32_t done = 0;
  for (int32_t n : series) {
    if (n < 1 || static_cast<uint32_t>(n) > pages.Count()) continue;
    TPageRec& page = *pages.GetObject(static_cast<uint32_t>(n - 1));
    bool fits = page.contentdecoded;
    if (fits && checkname) {
      // The name must mean this picture on the page: another page may give it to another.
      fits = false;
      for (const TPictureEntry& e : PicturesOfPage(n - 1))
        if (e.name == p.name) {
          // The first entry with the name decides, and it must be this very picture.
          fits = e.index == picture;
          break;
        }
    }
    if (!fits) {
      ++skipped;
      continue;
    }
    WrapPageContent(page, before, after);
    // The content has changed, so what was interpreted from it no longer holds.
    page.interpreted = false;
    ++done;
  }
  if (done > 0) {
    DelAllPageBits();
    SetStateToModified();
  }
  return done;
}

void TDocument::AddPicAgain(const std::u16string& name, const float cm[6], bool front, bool setcolor,
                            uint32_t color) {
  const TPictureOperators ops = PictureAgainOperators(name, cm, front, setcolor, color);
  AddToPageSourceCode(ops.before, ops.after);
}

bool TDocument::DecodePictureOnDemand(uint32_t index) {
  if (index >= bilder.Count()) return false;
  TBild& b = bilder[index];
  if (!b.di.poi) {
    // GetObject makes the record the current one, abild, which LoadOnePicture works on. The
    // caller's current record is put back afterwards, even when decoding throws.
    TBild* current = abild;
    TDirsScope scope(*this);
    bilder.GetObject(index);
    try {
      LoadOnePicture();
    } catch (const std::exception&) {
    }
    abild = current;
  }
  // A failure shows only as a missing bitmap, so the next call tries again.
  return b.di.poi != nullptr;
}

}  // namespace vellumor
