// What the property window's controls write into the shown record. A handler commits at once
// (repaint, one undo level of the page) or through the deferred commit of Timer1, which counts
// its 300 ms from the last change. Also deleting the selected records, Tab to the next field and
// following a link.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/SelectFontForm.h"
#include "platform/ModalHook.h"
#include "platform/WebAddress.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// CreateAnnotationWindow sets owner only after construction; until then the global main form
// stands in. The result can be null, and handlers test it first.
TMainForm* TAnnotationForm::Main() const { return owner ? owner : MainForm; }

// More than a query: on success it also makes the shown record current, which is why f->acom can
// be used right after it.
bool TAnnotationForm::Locate() const {
  TMainForm* f = Main();
  return f && LocateShownComment(*f);
}

// Needs a main form and a finished write, since the undo level is taken after the change.
// PaintPageNr counts pages from 0 and SaveForUndo from 1.
void TAnnotationForm::CommitNow() {
  TMainForm& f = *Main();
  const int32_t p = lastatvicecommentpage;
  if (p >= 1 && static_cast<uint32_t>(p) <= f.pages.Count()) {
    f.PaintPageNr(p - 1);
    f.SaveForUndo(p);
  }
}

// Leaves the undo level to Timer1Timer. Pass repaint only when the record has already been
// written; typed text is still in its control at this point.
void TAnnotationForm::CommitLater(bool repaint) {
  TMainForm& f = *Main();
  const int32_t p = lastatvicecommentpage;
  if (repaint && p >= 1 && static_cast<uint32_t>(p) <= f.pages.Count()) f.PaintPageNr(p - 1);
  // nosaveundo may be reset before the timer fires, so its present state is carried over in the
  // window's own flag.
  if (f.nosaveundo) nexttimer1withnosaveundo = true;
  if (f.Timer1) {
    // Restarting the timer folds a run of quick changes into one commit.
    f.Timer1->stop();
    f.Timer1->start();
  }
  f.SetStateToModified();
}

// For changes that are complete with one click or choice: the write, the repaint and the undo
// level follow each other at once. While dontchangenow is set nothing happens.
void TAnnotationForm::EditNow(const TWrite& write) {
  TMainForm* f = Main();
  if (!f || dontchangenow) return;
  if (Locate()) {
    write(*f, *f->acom);
    CommitNow();
  }
  f->SetStateToModified();
}

// The write reaches the record immediately and is painted, but its undo level waits for the timer,
// so stepping through several colours in quick succession gives one level.
void TAnnotationForm::EditLater(const TWrite& write) {
  TMainForm* f = Main();
  if (!f || dontchangenow) return;
  const bool located = Locate();
  if (located) write(*f, *f->acom);
  CommitLater(located);
}

namespace {

// A text or choice field whose look is built from these values: its widgets need new appearances.
void MarkFieldChanged(TMainForm& f) {
  TComment& c = *f.acom;
  if (c.kind != 7 || !f.apage || !f.apage->annots) return;
  // Only GetBtnType 0 goes on to the siblings; other button types are not marked here.
  if (f.GetBtnType(*f.apage->annots) != 0) return;
  f.ComChangeAllSiblings(*f.apage->annots);
}

}  // namespace

// Writes nothing itself: Timer1Timer reads the text from CaptionEd when it commits.
void TAnnotationForm::CaptionEdChange() {
  if (!Main() || dontchangenow) return;
  CommitLater(false);
}

void TAnnotationForm::AnnotListBoxClick() {
  if (!Main() || dontchangenow) return;
  CommitLater(false);
}

void TAnnotationForm::KommentarMemoChange() {
  if (!Main() || dontchangenow) return;
  // Only noted here; the calculation runs at the end of Timer1Timer, once the new value is stored.
  needtocalcformfields = true;
  CommitLater(false);
}

void TAnnotationForm::FontSizeEdChange() {
  if (!Main() || dontchangenow) return;
  // Without this flag every commit would write the height shown in the control into all selected
  // fields of the page.
  fontsizehasbeenmodified = true;
  CommitLater(false);
}

void TAnnotationForm::IconBoxChange() {
  EditLater([this](TMainForm&, TComment& c) { c.name = IconBox->currentIndex(); });
}

void TAnnotationForm::FontColorBoxChange() {
  EditLater([this](TMainForm& f, TComment& c) {
    c.textcolor = QColorRecord(FontColorBox->Selected());
    MarkFieldChanged(f);
  });
}

void TAnnotationForm::CommentColorBoxChange() {
  EditLater([this](TMainForm& f, TComment& c) {
    const uint32_t color = QColorRecord(CommentColorBox->Selected());
    c.color = color;
    // White counts as no colour, except for kind 2, where the colour is present whatever its
    // value.
    c.colorpresent = c.kind == 2 || color != 0xFFFFFF;
    switch (c.kind) {
      case 4: f.defaultcommentcolor4 = color; break;
      case 5: f.defaultcommentcolor5 = color; break;
      case 6: f.defaultcommentcolor6 = color; break;
      case 7:
        // The border colour is set together with its flag. If the width is 0, it is raised to 1
        // through the control, whose change signal has to carry it on to c.lw, as nothing here
        // writes that member.
        c.bccolorsetted = true;
        c.bccolor = color;
        MarkFieldChanged(f);
        // A border needs a width to show.
        if (LineWidEd->value() == 0) LineWidEd->setValue(1);
        break;
      default: f.defaultcommentcolor = color; break;
    }
  });
}

void TAnnotationForm::CommentIntColorBoxChange() {
  EditNow([this](TMainForm& f, TComment& c) {
    const uint32_t color = QColorRecord(CommentIntColorBox->Selected());
    if (c.kind == 7) {
      c.bgcolor = color;
      c.bgcolorsetted = true;
      MarkFieldChanged(f);
    } else {
      c.icolor = color;
      c.icolorpresent = true;
    }
  });
}

// Only the flags are cleared and the colour values stay. Kind 2 drops color, the others icolor;
// kind 7 loses its background as well.
void TAnnotationForm::DontFillBtnClick() {
  EditNow([](TMainForm& f, TComment& c) {
    if (c.kind == 2)
      c.colorpresent = false;
    else
      c.icolorpresent = false;
    if (c.kind == 7) {
      c.bgcolorsetted = false;
      MarkFieldChanged(f);
    }
  });
}

// For kind 7 a width of 0 switches the border off by its flags, while bccolor is kept. Raising the
// width again therefore brings back the earlier colour.
void TAnnotationForm::LineWidEdChange() {
  EditNow([this](TMainForm& f, TComment& c) {
    const auto width = static_cast<float>(LineWidEd->value());
    if (c.kind == 7) {
      c.bspresent = width > 0;
      c.bccolorsetted = width > 0;
      MarkFieldChanged(f);
    }
    c.lw = width;
  });
}

void TAnnotationForm::AlignBoxChange() {
  EditNow([this](TMainForm&, TComment& c) {
    c.quadding = AlignBox->currentIndex();
    c.comchanged = true;
  });
}

void TAnnotationForm::MultilineCheckClick() {
  EditNow([this](TMainForm& f, TComment& c) {
    // 0x1000 is the bit FillAnnotationWindow tests as 4096; the other field flags are left alone.
    if (MultilineCheck->isChecked())
      c.ffflags |= 0x1000;
    else
      c.ffflags &= ~0x1000;
    MarkFieldChanged(f);
  });
}

// Offers the document's fonts in a dialog and gives the chosen one to the shown record under a
// fresh font number.
void TAnnotationForm::ComFontBtnClick() {
  TMainForm* f = Main();
  if (!f || !f->SelectFontForm) return;
  TSelectFontForm* dialog = f->SelectFontForm;
  // The simple fonts of the document, each font object once; fonts the program added have none.
  std::vector<uint32_t> listed;
  std::vector<int32_t> seen;
  for (uint32_t i = 0; i < f->fonts.Count(); ++i) {
    const TFontRec& font = f->fonts[i];
    if (font.codepage != 0 || font.hasdescendant) continue;
    // A fontobj of 0 cannot tell fonts apart, so such fonts are listed without the duplicate
    // check.
    if (font.fontobj != 0) {
      if (std::find(seen.begin(), seen.end(), font.fontobj) != seen.end()) continue;
      seen.push_back(font.fontobj);
    }
    listed.push_back(i);
  }
  dialog->ComboBox1->clear();
  for (uint32_t i : listed) dialog->ComboBox1->addItem(QString::fromStdU16String(f->fonts[i].basefont));
  dialog->ComboBox1->setCurrentIndex(-1);
  dialog->ComboBox1Change();
  if (ShowModal(dialog) != QDialog::Accepted) return;
  const int chosen = dialog->ComboBox1->currentIndex();
  // The dialog can be accepted with no row chosen, which gives -1.
  if (chosen < 0 || static_cast<size_t>(chosen) >= listed.size()) return;
  if (dontchangenow) return;
  const bool located = Locate();
  if (located) {
    const int32_t number = NewFontNumber(*f);
    TComment& c = *f->acom;
    c.setfontforcom = true;
    // Stores the index into f->fonts, not the row: if fonts 0 and 2 are listed, row 1 gives 2.
    c.fonttoset = static_cast<int32_t>(listed[static_cast<size_t>(chosen)]);
    c.fontnrtouse = number;
    c.comchanged = true;
  }
  CommitLater(located);
}

// Edits the options of the record GetFieldTypeRecord gives, which need not be the shown one. The
// dialog works on a copy in its tree, so cancelling leaves the options untouched.
void TAnnotationForm::EditListBtnClick() {
  TMainForm* f = Main();
  if (!f || !Locate()) return;
  const int32_t pagenr = lastatvicecommentpage;
  TComment& field = f->GetFieldTypeRecord();
  if (!field.opts) return;
  QTreeWidget* list = EditListForm->ListView1;
  list->clear();
  for (uint32_t i = 0; i < field.opts->Count(); ++i) {
    const TOptItem& o = (*field.opts)[i];
    auto* item = new QTreeWidgetItem(list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, QString::fromStdU16String(o.displaytext));
    item->setText(1, QString::fromStdU16String(o.exportvalue));
  }
  if (ShowModal(EditListForm) != QDialog::Accepted) return;
  field.opts->Clear();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    const std::u16string caption = item->text(0).toStdU16String();
    // Clearing a row's caption removes the option; an empty export value takes the caption
    // instead.
    if (caption.empty()) continue;
    TOptItem* o = field.opts->Add();
    if (!o) break;
    o->displaytext = caption;
    o->exportvalue = item->text(1).isEmpty() ? caption : item->text(1).toStdU16String();
  }
  const std::u16string value = f->GetCommentText(false);
  // The refill is no choice of the user's.
  const bool filling = dontchangenow;
  // The earlier state is put back afterwards rather than plain false, so a guard already held by a
  // caller survives.
  dontchangenow = true;
  AnnotListBox->clear();
  int row = -1;
  for (uint32_t i = 0; i < field.opts->Count(); ++i) {
    AnnotListBox->addItem(QString::fromStdU16String((*field.opts)[i].displaytext));
    if ((*field.opts)[i].exportvalue == value) row = static_cast<int>(i);
  }
  AnnotListBox->setCurrentRow(row);
  dontchangenow = filling;
  // The new list is a change of the document: its appearance, closing and Undo must know it.
  f->ComChangeAllSiblings(*f->apage->annots);
  f->PaintPageNr(pagenr - 1);
  f->SaveForUndo(pagenr);
  f->SetStateToModified();
}

void TAnnotationForm::OpenUpCheckClick() {
  EditNow([this](TMainForm& f, TComment& c) {
    TDynaArray<TComment>& coms = *f.apage->annots;
    // Creating a pop-up makes the list grow, so the record is found again by index and not through
    // c.
    const auto index = static_cast<uint32_t>(coms.CurrentIndex());
    const bool open = OpenUpCheck->isChecked();
    c.openit = open;
    if (c.kind == 17 && !open) {
      c.selected = false;
      // Must be 0 before commentchanged runs, as that is what makes it hide the window.
      f.apage->selcomment = 0;
      commentchanged(f);
    } else if (c.kind != 17 && c.kind != 7) {
      if (!c.popupsetted)
        CreatePopupFor(f, index);
      else if (f.FindPopup())
        coms[static_cast<uint32_t>(f.anr)].openit = open;
      coms.GetObject(index);
    }
  });
}

void TAnnotationForm::DuplicateBtnClick() {
  if (TMainForm* main = Main()) main->AnnotationsFormsDuplicateselectedfields1Click();
}

// Deletes every selected record of the shown page, together with its pop-up and any parent field
// left without kids. Links are undone first, while the record still exists.
void TAnnotationForm::DelComBtnClick() {
  TMainForm* f = Main();
  if (!f || dontchangenow) return;
  const int32_t pagenr = lastatvicecommentpage;
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > f->pages.Count()) return;
  TPageRec& page = *f->pages.GetObject(static_cast<uint32_t>(pagenr - 1));
  if (!page.annots) return;
  TDynaArray<TComment>& coms = *page.annots;
  // Walk from the last record; a record whose deletion selects its pop-up or emptied parent
  // restarts the walk at the list's end, so those are reached too.
  for (auto i = static_cast<int32_t>(coms.Count()) - 1; i >= 0;) {
    if (!coms[static_cast<uint32_t>(i)].selected) {
      --i;
      continue;
    }
    // The walk goes on at next - 1. Take five records where index 1 is deleted and its pop-up is
    // index 3: last is 4, the walk resumes at 3, the end of the shortened list, and meets the
    // pop-up at its new index 2.
    int32_t next = i;
    const int32_t last = static_cast<int32_t>(coms.Count()) - 1;
    coms.GetObject(static_cast<uint32_t>(i));
    TComment& c = coms[static_cast<uint32_t>(i)];
    if (c.parentsetted && f->FindParent(true)) {
      TPageRec& ppage = f->pages[static_cast<uint32_t>(f->anrpage)];
      if (ppage.annots && static_cast<uint32_t>(f->anr) < ppage.annots->Count()) {
        TComment& parent = (*ppage.annots)[static_cast<uint32_t>(f->anr)];
        bool removed = false;
        for (uint32_t k = 0; parent.ckids && k < parent.ckids->Count() && !removed; ++k) {
          const TKidRef& e = (*parent.ckids)[k];
          // Kids linked by number are matched by flex, the others by object and generation number.
          // The latter counts only for a record with readed set.
          removed = e.byflex ? e.flex == c.flex : (e.obj == c.comobj && e.gen == c.comgen && c.readed);
          if (removed) parent.ckids->Delete(static_cast<int32_t>(k));
        }
        // Only a field goes with its last kid: a pop-up's note, which has no kids, stays.
        if (removed && parent.ckids->Count() == 0) {
          parent.selected = true;
          if (f->anrpage == pagenr - 1) next = last;
        }
      }
      // FindParent may have moved to another page, so page and record are made current again
      // before the deletion continues.
      f->ReturnToPreFindParentPage();
      coms.GetObject(static_cast<uint32_t>(i));
    }
    if (c.popupsetted && f->FindPopup()) {
      coms[static_cast<uint32_t>(f->anr)].selected = true;
      next = last;
      coms.GetObject(static_cast<uint32_t>(i));
    }
    // An annotation written inline in /Annots has no object of its own to leave out.
    if (c.readed && c.comsetted) {
      if (TDelRef* d = f->dels.Add()) {
        d->obj = c.comobj;
        d->gen = c.comgen;
      }
    }
    // Everything needed from c has to be read before this point; after Delete the reference no
    // longer stands for this record.
    FreeAcom(c);
    coms.Delete(i);
    i = next - 1;
  }
  // Makes Locate fail, so a Timer1 commit still pending cannot write into a record that has moved
  // up. The calls below therefore use the local pagenr.
  lastatvicecommentpage = -1;
  f->DeHighlightAll();
  f->PaintPageNr(pagenr - 1);
  commentchanged(*f);
  f->SaveForUndo(pagenr);
  f->SetStateToModified();
}

// Selects the next record of the page and wraps from the last to the first. The step count bounds
// the loop by the number of records.
void TAnnotationForm::TabisPressed() {
  TMainForm* f = Main();
  if (!f) return;
  int32_t pagenr = lastatvicecommentpage;
  // Until a record has been shown, Tab starts on the current page.
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > f->pages.Count()) pagenr = f->PageEdValue();
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > f->pages.Count()) return;
  TPageRec& page = f->pages[static_cast<uint32_t>(pagenr - 1)];
  if (!page.annots) return;
  // Parent fields are skipped; when every record has kids one pass ends the walk.
  for (uint32_t steps = 0; steps < page.annots->Count(); ++steps) {
    const auto count = static_cast<int32_t>(page.annots->Count());
    const int32_t n = page.selcomment;
    // selcomment counts from 1 and target from 0, so n already is the next index. With three
    // records, 1 leads to index 1, the second record, and 3 wraps to 0.
    const int32_t target = n + 1 >= 1 && n + 1 <= count ? n : 0;
    f->pages.GetObject(static_cast<uint32_t>(pagenr - 1));
    f->SelectFieldnr(target, true);
    if (f->keyedit) f->keyedit->setFocus();
    // Read again, because SelectFieldnr decides which record is now selected.
    const int32_t shown = page.selcomment;
    if (shown < 1 || shown > static_cast<int32_t>(page.annots->Count())) break;
    const TComment& c = (*page.annots)[static_cast<uint32_t>(shown - 1)];
    if (!c.ckids || c.ckids->Count() == 0) break;
  }
}

// A known target page comes first, then the action, then the destination. Kind 0 means a jump
// within the document, any other kind a target to open.
void TAnnotationForm::FollowLinkClick() {
  TMainForm* f = Main();
  if (!f || !Locate()) return;
  const TComment& c = *f->acom;
  bool found = false;
  int32_t kind = 0, seite = 0;
  float xp = 0, yp = 0;
  std::u16string target;
  if (c.linkpage >= 1 && static_cast<uint32_t>(c.linkpage) <= f->pages.Count()) {
    found = true;
    seite = c.linkpage;
  } else if (!c.action.empty()) {
    f->ParseAction(c.action, found, kind, seite, xp, yp, target);
    // A launched file never runs, whatever its name says.
    if (found && kind == 1 && !IsUriAction(c.action)) {
      ShowInfoMessage(QStringLiteral("This link starts a program or opens a file; it is not followed:\n") +
                      QString::fromStdU16String(target));
      return;
    }
  } else if (!c.dest.empty()) {
    f->ParseDest(c.dest, found, seite, xp, yp);
  }
  if (!found) return;
  if (kind == 0) {
    // A page number outside the document is ignored without a message.
    if (seite >= 1 && static_cast<uint32_t>(seite) <= f->pages.Count()) f->pageed->setValue(seite);
    return;
  }
  // An action of kind 1 gets this far only when IsUriAction accepts it.
  OpenDocumentLink(target);
}

}  // namespace vellumor
