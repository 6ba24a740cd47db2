// The picture tool: the topmost picture under a press is scaled, placed, turned, sheared,
// mirrored, moved, deleted, brought to the front or back, saved, cropped or replaced from a file.
// Crop and Save as (when cancelled) offer the next picture under the press in turn.
#include <QAction>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <cmath>

#include "app/AddPicForm.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PictureWindows.h"
#include "app/Texts.h"
#include "core/Translation.h"
#include "images/BitmapUtilities.h"
#include "interaction/HitTests.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "tools/PictureCrop.h"
#include "tools/ToolPress.h"

namespace vellumor {

using tools::IsOn;

namespace {

// A picture the edit commands can change: an inline image, or an image (no form) of the file or
// added by the user.
bool EditablePicture(const TMainForm& f, const ttext& o) {
  // An inline image has no entry in bilder, so it is accepted before the list is indexed. Numbers
  // below -1 and numbers past the end fail the next test, which checks the sign first because a
  // negative number cast to unsigned would turn into a huge index.
  if (o.bildnr == -1) return true;
  if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= f.bilder.Count()) return false;
  const TBild& b = f.bilder[static_cast<uint32_t>(o.bildnr)];
  return !b.isform && (b.obj > 0 || b.toinclude);
}

// The picture's own bitmap (inline or of its record), decoded when needed; empty for none.
dib PictureBitmap(TMainForm& f, const ttext& o) {
  // An inline image without a bitmap gives an empty dib like the other misses, so callers test poi
  // before they use the result.
  if (o.bildnr == -1) return o.bilddi ? *o.bilddi : dib{};
  if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= f.bilder.Count()) return dib{};
  // The decoding has to come before di is read, because the record may not hold its pixels until
  // then.
  f.DecodePictureOnDemand(static_cast<uint32_t>(o.bildnr));
  return f.bilder[static_cast<uint32_t>(o.bildnr)].di;
}

}  // namespace

// Walks texte from its end, so what is drawn last is tried first. In the chain of tools the first
// one that is switched on wins. A branch that reaches the end of the loop body, or returns, uses
// up the press; a branch that continues hands it to the next picture below.
void TMainForm::PictureToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc)) return;
  const float s = static_cast<float>(pc.s());
  const float x0 = apage->pagebox.x1, y0 = apage->pagebox.y1;
  const bool deleting = IsOn(*this, "Bildlschen1");
  for (uint32_t i = texte.Count(); i-- > 0;) {
    if (i >= texte.Count()) continue;  // an action that goes on may have shortened the list
    ttext& o = texte[i];
    if (o.objtyp != kObjPicture || o.page != pc.pagenr) continue;
    int32_t l, t, w, h;
    // The hit box comes from the object's matrix at the current zoom and page origin, in the same
    // view pixels as pc.X and pc.Y.
    RenderBorders(l, t, w, h, o.matrix0, s, x0, y0, pc.H);
    TScreenRect hit{l, t, l + w, t + h};
    const bool isform = o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < bilder.Count() &&
                        bilder[static_cast<uint32_t>(o.bildnr)].isform;
    if (deleting && isform) {
      // A form is hit where its drawing was: the rectangle its painting recorded.
      const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
      // textnr is the zero-based index in texte, the same count as i. One form can be drawn
      // several times, so its record keeps one rectangle for each use, and the last entry that
      // matches this object counts.
      for (uint32_t k = 0; b.rres && k < b.rres->Count(); ++k) {
        const TFormUseRect& r = (*b.rres)[k];
        if (r.textnr == static_cast<int32_t>(i))
          o.selectedhhrect = RectToTextmark2(TScreenRect{r.rect[0], r.rect[1], r.rect[2], r.rect[3]});
      }
      calcMinMaxTextMark(hit.left, hit.top, hit.right, hit.bottom, o.selectedhhrect);
    }
    if (!PointInCornerRect(pc.X, pc.Y, hit.left, hit.top, hit.right, hit.bottom)) continue;

    // The picture's range: the wrap closes behind the byte after Do, never past the content.
    dragdibnr = static_cast<int32_t>(i) + 1;
    dragpicstartpos = dragtextfrompos = o.streampos;
    // The end is held between 0 and the content length: a computed end of 1200 in a content of
    // 1000 bytes becomes 1000, and a negative length counts as 0.
    dragpicendpos = dragtextendpos = std::min(PictureEnd(o), std::max(apage->contentlen, 0));
    // Page numbers in pc and texte start at 1, while the edit functions and the pages list count
    // from 0.
    const int32_t apag = pc.pagenr - 1;
    if (IsOn(*this, "Bildzoomen1")) {
      o.highlighted = false;
      // The two factors are inverses, so another button undoes a left press: 100 becomes 110 and
      // then 100 again.
      ZoomPicture(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), pc.button == Qt::LeftButton ? 1.1f : 0.9090909f,
                  true);
    } else if (IsOn(*this, "CutPictureBtn")) {
      // The crop may have the page interpreted again and texte rebuilt, so o must not be used
      // after this call. The loop reads the entry anew, after its own check of the count.
      CropPictureTool(static_cast<int32_t>(i));
      continue;
    } else if (IsOn(*this, "Bildverschieben1")) {
      // Moving only starts here: the press point and the box are recorded for the drag, and the
      // page content is not touched yet.
      dragpic = true;
      dragpicrect = hit;
      dragpicstartx = pc.X;
      dragpicstarty = pc.Y;
      o.highlighted = false;
    } else if (IsOn(*this, "PicturesPositionandsize2")) {
      dragpicrect = hit;
      dragpicstartx = pc.X;
      dragpicstarty = pc.Y;
      // The matrix is copied before the dialog opens, so the offset worked out afterwards starts
      // from the same numbers the dialog showed.
      const TMatrixx m = o.matrix0;
      const float top = apage->pagebox.y2;
      TPositionForm* form = PositionForm.get();
      form->inch = InchUnits();
      form->PosXEd->setValue(m.e / 72.0);
      // Page coordinates grow upwards, but the dialog counts down from the top edge in inches of
      // 72 units: with top 842 and m.f 698 the field shows (842 - 698) / 72 = 2.
      form->PosYEd->setValue((top - m.f) / 72.0);
      form->ZoomEd->setValue(100);
      form->ShowZoomRow(true);
      if (ShowModal(form) != QDialog::Accepted) return;
      // A zoom of 0 is a singular matrix: the picture would vanish.
      if (!(form->ZoomEd->value() > 0)) return;
      dragpiczoom = static_cast<float>(form->ZoomEd->value() / 100);
      // DragFieldsOf is given the form itself, so dragpiczoom is set before this call and not
      // after it.
      TCommitFields c = tools::DragFieldsOf(*this, pc.pagenr);
      // The move in page units: the corner lands where it was entered, at any zoom.
      SetPicBlockMoveNow(*this, apag, c, form->PosXEd->value() * 72 - m.e, top - form->PosYEd->value() * 72 - m.f,
                         true);
    } else if (IsOn(*this, "PicturesRotate1")) {
      o.highlighted = false;
      TRotateForm* form = RotateForm.get();
      form->WinkelEd->setValue(0);
      // Cancelling ends the press here; the picture underneath is not offered instead.
      if (ShowModal(form) != QDialog::Accepted) return;
      SetPictureRotation(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), static_cast<float>(form->WinkelEd->value()),
                         true, false, 0, 0);
    } else if (IsOn(*this, "PicturesSkew1")) {
      o.highlighted = false;
      TSkewForm* form = SkewForm.get();
      form->WinkelEd->setValue(0);
      form->Winkel2Ed->setValue(0);
      if (ShowModal(form) != QDialog::Accepted) return;
      SetPictureSkew(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), static_cast<float>(form->WinkelEd->value()),
                     static_cast<float>(form->Winkel2Ed->value()));
    } else if (IsOn(*this, "PicturesMirror1") || IsOn(*this, "PicturesFlip1")) {
      o.highlighted = false;
      SetPictureMirror(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), IsOn(*this, "PicturesMirror1") ? 0 : 1);
    } else if (IsOn(*this, "PicturesBringtothetopremoveclipingpath1") ||
               IsOn(*this, "PicturesBringtothebackbehindthetext1")) {
      o.highlighted = false;
      // Bringing to the front or back deletes the drawing and adds it again by its resource name.
      // An inline image has no such name, so it is refused with a message.
      if (o.bildnr == -1) {
        ShowMessage(Text(84), Text(83), QMessageBox::Critical);
        return;
      }
      std::u16string name;
      if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < bilder.Count()) {
        const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
        if (b.toinclude) name = b.toincludename;
        // The name is searched in order: the one given to an added picture, the one this page
        // lists for it, then the one of a renamed picture. The loop stops at the first name that
        // is not empty.
        for (uint32_t k = 0; name.empty() && b.picpages && k < b.picpages->Count(); ++k)
          if ((*b.picpages)[k].page == apag) name = (*b.picpages)[k].name;
        if (name.empty() && b.isrenamedfromXObject) name = b.toincludename;
      }
      // Without a name the picture could not be drawn again, so the tool stops before anything is
      // deleted.
      if (name.empty()) return;
      // Matrix, mask flag and colour are copied first, because the deletion changes the page and o
      // may no longer describe this picture afterwards.
      const float cm[6] = {o.matrix0.a, o.matrix0.b, o.matrix0.c, o.matrix0.d, o.matrix0.e, o.matrix0.f};
      const bool front = IsOn(*this, "PicturesBringtothetopremoveclipingpath1");
      const bool mask = o.imask;
      const uint32_t color = o.col2;
      // The picture is added again only when the old drawing is gone; otherwise it would stand on
      // the page twice.
      if (!DelPicFromPageSrc(*this, apag, o.streampos, o.streamend)) return;
      AddPicAgain(name, cm, front, mask, color);
      RepaintView();
    } else if (IsOn(*this, "Bildspeichernunter1")) {
      if (o.bildnr < -1 || isform) continue;
      if (!SavePictureToolFile(static_cast<int32_t>(i))) continue;
    } else if (IsOn(*this, "PicturesEditpicture1")) {
      if (!EditPictureInBitmapEditor(static_cast<int32_t>(i))) continue;
    } else if (IsOn(*this, "PicturesEditpicture2")) {
      if (!ReplacePictureFromFile(static_cast<int32_t>(i))) continue;
    } else if (deleting) {
      o.highlighted = false;
      DelPicFromPageSrc(*this, apag, o.streampos, o.streamend);
    } else if (IsOn(*this, "PicturesEdittextinscannedpicture1")) {
      if (!EditPictureAsScannedPage(static_cast<int32_t>(i), true)) continue;
    } else if (IsOn(*this, "RecognizeDXFAction")) {
      // Every picture under the press in turn, top first; the page keeps its own.
      if (o.bildnr < -1 || isform) continue;
      dib copy = PictureBitmap(*this, o);
      ExportalsDXFDatei1Click(copy);
      continue;
    } else {
      continue;
    }
    return;
  }
}

// An empty bitmap changes nothing, and the document counts as modified only when the bitmap was
// really stored. A record can be listed for several pages, so a new bitmap may show on more than
// the pressed one.
void TMainForm::StoreEditedPicture(int32_t objnr, dib picture) {
  if (!picture.poi) return;
  if (SetPictureBitmap(objnr, std::move(picture))) {
    SetStateToModified();
    DelAllPageBits();
  }
}

// Returns false only when the dialog is cancelled or names no file. A failed write shows its
// message and still returns true, so the press does not go on to the picture below.
bool TMainForm::SavePictureToolFile(int32_t objnr) {
  ttext& o = texte[static_cast<uint32_t>(objnr)];
  const dib picture = PictureBitmap(*this, o);
  const TPictureSaveFilter filter = PictureSaveFilter();
  QFileDialog dialog(this, QStringLiteral("Save as"));
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filter.filters);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const qsizetype at = filter.filters.indexOf(dialog.selectedNameFilter());
  // filters and indexes run in parallel: the position of the chosen filter picks its index, and a
  // filter that is not in the list falls back to 1.
  const int32_t index = at >= 0 ? filter.indexes[static_cast<size_t>(at)] : 1;
  const std::filesystem::path file = PictureFileWithExtension(dialog.selectedFiles().first(), index);
  // An empty picture is reported as a failure without calling SaveDib. The format number passed is
  // the filter index plus 2, so index 1 saves as 3, and only a result of 1 counts as success.
  if (!picture.poi || SaveDib(picture, file, index + 2) != 1)
    ShowMessage(QString::fromStdU16String(MessageText(5) + file.u16string()), QString(), QMessageBox::Critical);
  texte[static_cast<uint32_t>(objnr)].highlighted = false;
  RepaintView();
  return true;
}

// Returns false only for a number below -1, after its message. A cancelled dialog, an unreadable
// file and a picture that cannot be edited all return true and end the press.
bool TMainForm::ReplacePictureFromFile(int32_t objnr) {
  ttext& o = texte[static_cast<uint32_t>(objnr)];
  if (o.bildnr < -1) {
    ShowMessage(Text(84), Text(83), QMessageBox::Critical);
    return false;
  }
  if (EditablePicture(*this, o)) {
    TAddPicForm* dialog = AddPicForm;
    if (ShowModal(dialog->OpenDialog1) == QDialog::Accepted && !dialog->OpenDialog1->selectedFiles().isEmpty()) {
      const QString file = dialog->OpenDialog1->selectedFiles().first();
      dialog->OpenDialog1FileName = file;
      dib picture = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
      DIBCheckDepth16(picture);
      if (!picture.poi) {
        ShowMessage(Text(70) + file, QString(), QMessageBox::Warning);
      } else {
        // The mask flag described the old picture, so it is cleared before the new bitmap is
        // stored.
        texte[static_cast<uint32_t>(objnr)].imask = false;
        StoreEditedPicture(objnr, std::move(picture));
      }
    }
  }
  if (static_cast<uint32_t>(objnr) < texte.Count()) texte[static_cast<uint32_t>(objnr)].highlighted = false;
  RepaintView();
  return true;
}

// Works in two steps: the bitmap is cut and stored, then a matrix is written around the picture so
// that the smaller bitmap does not stretch over the old area. The second step finds the picture
// through dragdibnr, which the press handler must have set before.
void TMainForm::CropPictureTool(int32_t objnr) {
  const ttext& o = texte[static_cast<uint32_t>(objnr)];
  if (!EditablePicture(*this, o)) return;
  const dib source = PictureBitmap(*this, o);
  const int32_t W = source.poi ? DibWidth(source) : 0, Hb = source.poi ? DibHeight(source) : 0;
  if (W <= 0 || Hb <= 0) return;
  TCropPictureForm* dialog = CropPictureForm;
  dialog->SetPicture(source);
  // Right and Bottom are inclusive, so the whole picture ends at W - 1 and Hb - 1.
  dialog->crop = {0, 0, W - 1, Hb - 1};
  dialog->cropmode = 0;
  // The dialog's result is not looked at. The rectangle alone decides, and an untouched one counts
  // as the whole picture.
  ShowModal(dialog);
  // The corners ordered and held inside the picture: a click beside it takes the edge.
  int32_t left = std::clamp(std::min(dialog->crop.Left, dialog->crop.Right), 0, W - 1);
  // With W = 100 and corners at 120 and 30, left becomes 30 and right is held at 99.
  int32_t right = std::clamp(std::max(dialog->crop.Left, dialog->crop.Right), 0, W - 1);
  int32_t top = std::clamp(std::min(dialog->crop.Top, dialog->crop.Bottom), 0, Hb - 1);
  int32_t bottom = std::clamp(std::max(dialog->crop.Top, dialog->crop.Bottom), 0, Hb - 1);
  // The whole picture kept is no change: nothing is stored or written again.
  const bool whole = left == 0 && top == 0 && right == W - 1 && bottom == Hb - 1;
  dib cut = whole ? dib{} : CropDib(source, left, top, right, bottom);
  FreeDib(dialog->di);
  if (!cut.poi) return;
  // Both edges belong to the cut-out, hence the + 1: columns 10 to 59 are 50 wide.
  const int32_t nw = right - left + 1, nh = bottom - top + 1;
  StoreEditedPicture(objnr, std::move(cut));
  // The cut-out where it was in the old frame; rows count from the picture's top, the matrix's
  // from its foot: the bottom row bottom lies Hb - 1 - bottom rows above the foot.
  if (dragdibnr < 1 || static_cast<uint32_t>(dragdibnr) > texte.Count()) return;
  // The entry is looked up again by its number, which counts from 1, because storing the bitmap
  // may have changed the list.
  const ttext& again = texte[static_cast<uint32_t>(dragdibnr - 1)];
  const int32_t apag = again.page - 1;
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count()) return;
  // A picture fills the unit square, so sizes and offsets are fractions of the old one. For 200 by
  // 100 pixels with columns 50 to 149 and rows 20 to 59 kept, the scale is 0.5 and 0.4 and the
  // offset 0.25 and 0.4; the upper edge then lies at 0.8, which is 20 rows below the old top.
  const TMatrixx m{float(double(nw) / W), 0, 0, float(double(nh) / Hb), float(double(left) / W),
                   float(double(Hb - 1 - bottom) / Hb)};
  TPageRec& page = pages[static_cast<uint32_t>(apag)];
  const int32_t end = std::min(PictureEnd(again), std::max(page.contentlen, 0));
  SetGraphicsMatrix(*this, apag, m, again.streampos, end);
  // The content has changed, so the page is interpreted again before texte is used; the entry's
  // index is checked once more after that.
  InterpretPageAgain(apag);
  if (static_cast<uint32_t>(dragdibnr) <= texte.Count()) texte[static_cast<uint32_t>(dragdibnr - 1)].highlighted = false;
  page.repaintneeded = true;
  SetStateToModified();
  RepaintView();
}

}  // namespace vellumor
