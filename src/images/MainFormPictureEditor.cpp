// The document's side of the bitmap editor: the copy handed over, the picture taken back. The
// editor edits what the page shows, so a picture the painter inverts goes over inverted and comes
// back with the inversion folded into its pixels.
#include "app/MainForm.h"
#include "app/ShowPicSizeForm.h"
#include "app/Texts.h"
#include "bitmapeditor/window/DIBMainForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

// Hands a page object's or a list entry's bitmap to the bitmap editor and stores what comes back.
// Both entry points decode the picture first, pass the editor a copy from EditorCopy and treat an
// empty result as no change. The editor window is made on first use and kept for later calls.
TDIBMainForm* TMainForm::PictureEditor() {
  if (!pictureEditor_) pictureEditor_ = new TDIBMainForm(this);
  return pictureEditor_;
}

// Inverts only pictures with invertccitt set that are not image masks; others go over as they are.
// Up to 8 bits per pixel the colour table is inverted and the pixels stay, so an entry of 10, 20,
// 30 becomes 245, 235, 225.
dib TMainForm::EditorCopy(const TBild& b, const dib& bitmap) {
  dib copy = MakeDIBCopy(bitmap);
  if (!copy.poi || !b.invertccitt || b.imagemask) return copy;
  if (DibBitCount(copy) <= 8) {
    for (int32_t i = 0; i < static_cast<int32_t>(DibColorCount(copy)); ++i) {
      const PALETTEENTRY e = copy.pal.rgb0[i];
      SetDibColor(copy, i, static_cast<uint8_t>(255 - e.peRed), static_cast<uint8_t>(255 - e.peGreen),
                  static_cast<uint8_t>(255 - e.peBlue));
    }
  } else {
    // Only the bytes that hold pixels are flipped: a row of 5 pixels at 24 bits has 15, and its
    // padding stays untouched.
    const int64_t row = int64_t{DibWidth(copy)} * DibBitCount(copy) / 8;
    for (int32_t y = 0; y < DibHeight(copy); ++y) {
      uint8_t* p = DibRow(copy, y);
      for (int64_t x = 0; x < row; ++x) p[x] = static_cast<uint8_t>(~p[x]);
    }
  }
  return copy;
}

// The result is false when there is no bitmap to hand over. It is true when the editor returns
// nothing, and also for a record that is a form or is neither stored nor due to be included.
bool TMainForm::EditPictureInBitmapEditor(int32_t objnr) {
  if (objnr < 0 || static_cast<uint32_t>(objnr) >= texte.Count()) return false;
  ttext& o = texte[static_cast<uint32_t>(objnr)];
  atext = &o;
  if (o.bildnr < -1) {
    ShowMessage(Text(84), Text(83), QMessageBox::Critical);
    return false;
  }
  o.highlighted = false;
  // An index of -1 marks an inline picture, whose bitmap hangs on the object itself and has no
  // record in the list.
  const bool inlinePicture = o.bildnr == -1;
  if (!inlinePicture) {
    if (static_cast<uint32_t>(o.bildnr) >= bilder.Count()) return false;
    const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
    if (!((b.obj > 0 || b.toinclude) && !b.isform)) {
      RepaintView();
      return true;
    }
    DecodePictureOnDemand(static_cast<uint32_t>(o.bildnr));
  }
  TBild none;
  const TBild& record = inlinePicture ? none : bilder[static_cast<uint32_t>(o.bildnr)];
  const dib bitmap = inlinePicture ? (o.bilddi ? *o.bilddi : dib{}) : record.di;
  if (!bitmap.poi) return false;
  dib result = HandPictureToEditor(*PictureEditor(), EditorCopy(record, bitmap));
  if (result.poi) {
    const int32_t bildnr = o.bildnr;
    if (SetPictureBitmap(objnr, std::move(result))) {
      // The inversion is already in the edited pixels; leaving the flag set would invert them a
      // second time.
      if (bildnr >= 0) bilder[static_cast<uint32_t>(bildnr)].invertccitt = false;
      SetStateToModified();
      DelAllPageBits();
    }
  }
  RepaintView();
  return true;
}

void TMainForm::EditListPicture(uint32_t index) {
  if (index >= bilder.Count()) return;
  DecodePictureOnDemand(index);
  if (!bilder[index].di.poi) return;
  dib result = HandPictureToEditor(*PictureEditor(), EditorCopy(bilder[index], bilder[index].di));
  if (result.poi) {
    TBild& b = bilder[index];
    // The depth is read before the bitmap is moved away. A result deeper than 2 bits can no longer
    // serve as an image mask.
    const bool deep = DibBitCount(result) > 2;
    TakeOverPicture(b, std::move(result));
    if (deep) b.imagemask = false;
    b.invertccitt = false;
    SetStateToModified();
    DelAllPageBits();
  }
  RepaintView();
  ShowMemPicDo();
}

}  // namespace vellumor
