// The property window from the main window's side: making it, showing it for the selection with
// only the controls that fit the record, filling it, and the deferred commit of what was typed.
// Typing restarts the one-shot Timer1; its commit writes value, caption and date once, takes one
// undo level and runs the field scripts. A selection change commits first, so a pending edit
// reaches the record it was typed for.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "annotations/CommentKeys.h"
#include "annotations/FieldCalculation.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "core/PdfStrings.h"
#include "core/Random.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintBox.h"

namespace vellumor {

// Record colours keep red in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
// QColor's own integer constructor expects the opposite order, so the bytes are taken apart here.
QColor RecordQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

uint32_t QColorRecord(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
         static_cast<uint32_t>(c.blue()) << 16;
}

bool LocateShownComment(TMainForm& form) {
  if (!AnnotationForm) return false;
  const int32_t p = AnnotationForm->lastatvicecommentpage;
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return false;
  TPageRec& page = form.pages[static_cast<uint32_t>(p - 1)];
  if (!page.annots || page.selcomment < 1 || static_cast<uint32_t>(page.selcomment) > page.annots->Count())
    return false;
  form.pages.GetObject(static_cast<uint32_t>(p - 1));
  page.annots->GetObject(static_cast<uint32_t>(page.selcomment - 1));
  return true;
}

bool IsChoiceField(TMainForm& form) { return form.acom && form.GetFieldTypeRecord().formtype == u"/Ch"; }

// A value starting with "<" is a hex string and carries its own delimiters. Otherwise only the
// inside of a literal string is held, so OK is read as (OK).
std::u16string CaptionShown(const std::u16string& ca) {
  if (!ca.empty() && ca.front() == u'<') return InterPretString(ca);
  return InterPretString(u"(" + ca + u")");
}

// The result has no parentheses around it, because CaptionShown adds them when it reads the value
// back.
std::u16string CaptionStored(const std::u16string& shown) {
  const std::string bytes = EncodePdfTextString(shown);
  return EscapePdfLiteralAnsi(bytes);
}

// Reads the name after an /S key: "/S /URI" and "/S/URI" both give "/URI". Without such a name the
// type stays empty and the answer is false.
bool IsUriAction(std::u16string_view action) {
  auto regular = [](char16_t ch) {
    return ch > 32 && ch < 127 && std::u16string_view(u"()<>[]{}/%").find(ch) == std::u16string_view::npos;
  };
  std::u16string_view type;
  // The search goes on after a hit, so the last /S followed by a name decides.
  for (size_t at = action.find(u"/S"); at != std::u16string_view::npos; at = action.find(u"/S", at + 2)) {
    size_t i = at + 2;
    if (i < action.size() && regular(action[i])) continue;  // a longer name (/Subtype)
    while (i < action.size() && (action[i] == u' ' || action[i] == u'\r' || action[i] == u'\n' || action[i] == u'\t'))
      ++i;
    if (i >= action.size() || action[i] != u'/') continue;
    size_t end = i + 1;
    while (end < action.size() && regular(action[end])) ++end;
    type = action.substr(i, end - i);
  }
  return type == u"/URI";
}

// Draws numbers until one is free on all pages. Records without setfontforcom are passed over,
// since their fontnrtouse is not in use.
int32_t NewFontNumber(TMainForm& form) {
  // Two records with one number would share one resource name with different fonts.
  for (;;) {
    const auto n = static_cast<int32_t>(100000 + RandomBelow(1000000));
    bool taken = false;
    for (uint32_t p = 0; p < form.pages.Count() && !taken; ++p) {
      const TDynaArray<TComment>* list = form.pages[p].annots.get();
      for (uint32_t i = 0; list && i < list->Count() && !taken; ++i)
        taken = (*list)[i].setfontforcom && (*list)[i].fontnrtouse == n;
    }
    if (!taken) return n;
  }
}

// Appends a pop-up to the current page's list and ties it to the note at index parent. The note is
// passed by index and looked up again after Add, so no reference to it is held while the list
// grows.
void CreatePopupFor(TMainForm& form, uint32_t parent) {
  TPageRec& page = *form.apage;
  TDynaArray<TComment>& list = *page.annots;
  // A record that is linked by its number already keeps it: its parent's kid entry names it so.
  int32_t pf = list[parent].flex;
  if (pf == 0) pf = form.getnewflex();
  // A fresh pf is not yet stored in the note, so own is drawn again until the two numbers differ.
  int32_t own = form.getnewflex();
  while (own == pf) own = form.getnewflex();
  TComment* popup = list.Add();
  // The note is changed only at the end, so a failed Add leaves it without a half-made link.
  if (!popup) return;
  CreateCommentLists(*popup, form.CommentBindings());
  popup->rotate = page.rotate;
  popup->flex = own;
  popup->kind = 17;
  popup->subtype = u"/Popup";
  popup->date = LocalNow();
  const TComment& p = list[parent];
  // Record coordinates are page points divided by 72. With x2 = 3, y1 = 5 and a media box starting
  // at 0, the unrotated pop-up spans 3.6 to 5.6 across and 4.5 to 6.5 upwards; at 180 degrees it
  // starts at 1.6 and 2.5 instead.
  float x1 = p.x2 + page.mediabox.x1 / 72 + 0.6f, y1 = p.y1 - 0.5f;
  float w = 2, h = 2;
  // Brings negative and large angles into 0 to 359: -90 becomes 270 and 450 becomes 90.
  const int32_t rotation = ((page.rotate % 360) + 360) % 360;
  if (rotation == 90 || rotation == 270) std::swap(w, h);
  // The box lies beside the note as the turned page shows it.
  if (rotation == 180 || rotation == 270) x1 -= w;
  if (rotation == 180 || rotation == 90) y1 -= h;
  popup->x1 = x1;
  popup->y1 = y1;
  popup->x2 = x1 + w;
  popup->y2 = y1 + h;
  // The link runs both ways by flex number: linkflex names the note and popflex names the pop-up.
  // Both sides must be set together.
  popup->parentsetted = true;
  popup->parentflex = true;
  popup->linkflex = pf;
  popup->openit = true;
  TComment& note = list[parent];
  note.popupsetted = true;
  note.popupflex = true;
  note.popflex = own;
  note.flex = pf;
}

void CreateAnnotationWindow(TMainForm& form) {
  auto* window = new TAnnotationForm(&form);
  window->owner = &form;
  AnnotationForm = window;
  // Other functions test AnnotationForm for null before using the window, so it must not outlive
  // it. The comparison keeps a newer window's pointer from being cleared by an older one.
  QObject::connect(window, &QObject::destroyed, window, [window] {
    if (AnnotationForm == window) AnnotationForm = nullptr;
  });
  form.WindowMade(window);
  form.WindowMade(window->EditListForm);
  if (form.Timer1) {
    form.Timer1->setSingleShot(true);
    TMainForm* f = &form;
    QObject::connect(form.Timer1, &QTimer::timeout, &form, [f] { Timer1Timer(*f); });
  }
}

// Clears the selection on every page but thepage, which counts from 1, and tells whether a
// selected record was found there.
bool DeHighlightCommentsOtherThanThisPage(TMainForm& form, int32_t thepage) {
  bool found = false;
  TDynaArray<TPageRec>& pages = form.pages;
  // Put back at the end, so commentchanged can go on using acom for the record it has just made
  // current.
  TComment* const keep = form.acom;
  const int32_t current = form.PageEdValue();
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    const auto p = static_cast<int32_t>(i) + 1;
    if (p == thepage) continue;
    TPageRec& page = pages[i];
    if (page.selcomment != 0) {
      page.selcomment = 0;
      page.repaintneeded = true;
    }
    if (!page.annots) continue;
    for (uint32_t k = page.annots->Count(); k-- > 0;) {
      TComment& c = (*page.annots)[k];
      if (!c.selected) continue;
      c.selected = false;
      found = true;
      if (p != current) page.repaintneeded = true;
    }
  }
  form.acom = keep;
  return found;
}

// Shows the window for the current page's selected record, or hides it when selcomment names none.
void commentchanged(TMainForm& form) {
  TAnnotationForm* window = AnnotationForm;
  const int32_t p = form.PageEdValue();
  if (p >= 1 && static_cast<uint32_t>(p) <= form.pages.Count()) {
    TPageRec& page = *form.pages.GetObject(static_cast<uint32_t>(p - 1));
    const uint32_t count = page.annots ? page.annots->Count() : 0;
    if (page.selcomment < 1 || static_cast<uint32_t>(page.selcomment) > count) {
      if (window) window->hide();
    } else {
      // While dontchangenow is set the edit handlers return at once, so preparing the controls
      // does not count as typing. Both flags are released below on the hiding path too.
      form.nosaveundo = true;
      if (window) window->dontchangenow = true;
      page.annots->GetObject(static_cast<uint32_t>(page.selcomment - 1));
      // The handlers and Timer1Timer find their record through this page number, not through the
      // page on screen.
      if (window) window->lastatvicecommentpage = p;
      DeHighlightCommentsOtherThanThisPage(form, p);
      if (window) {
        // The window is placed at the main window's lower left only once; afterwards it stays
        // where the user moved it.
        if (!window->donotsetannotformpos) {
          window->donotsetannotformpos = true;
          window->move(form.x() + 20, form.y() + form.height() - window->height() - 20);
        }
        window->show();
        window->ShowControlsFor(form.acom->kind, form.GetBtnType(*page.annots), IsChoiceField(form));
        if (!window->KommentarMemo->isHidden() && window->KommentarMemo->isEnabled())
          window->KommentarMemo->setFocus();
      }
    }
    if (window) window->dontchangenow = false;
    form.nosaveundo = false;
  }
  // Showing another annotation changes nothing: the commands that change one mark the document.
  form.PruefeObObjekteAusgewaehlt();
}

// Sets no guard of its own: the caller has to hold dontchangenow if the setters' signals are not
// to count as edits. With fromfieldtree, value and caption come from the GetComment functions
// instead of the record's own members.
void FillAnnotationWindow(TMainForm& form, bool fromfieldtree) {
  TAnnotationForm* w = AnnotationForm;
  if (!w || !form.acom || !form.apage || !form.apage->annots) return;
  TComment& c = *form.acom;
  const std::u16string text = fromfieldtree ? form.GetCommentText(false) : c.text;
  TComment& field = form.GetFieldTypeRecord();
  if (field.formtype == u"/Ch") {
    w->AnnotListBox->clear();
    // Stays -1, no row, when no option exports the value; among equal export values the last one
    // is marked.
    int row = -1;
    for (uint32_t i = 0; field.opts && i < field.opts->Count(); ++i) {
      const TOptItem& o = (*field.opts)[i];
      w->AnnotListBox->addItem(QString::fromStdU16String(o.displaytext));
      if (o.exportvalue == text) row = static_cast<int>(i);
    }
    w->AnnotListBox->setCurrentRow(row);
  }
  // The record keeps CR LF line breaks; the memo shows plain lines.
  QString shown = QString::fromStdU16String(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  w->KommentarMemo->setPlainText(shown);
  w->AlignBox->setCurrentIndex(std::clamp(c.quadding, 0, 2));
  w->KommentarMemo->setEnabled(true);
  w->LineWidEd->setValue(c.lw);
  w->FontColorBox->SetSelected(RecordQColor(c.textcolor));
  // Kind 7 keeps these two colours in bccolor and bgcolor, other kinds in color and icolor. The
  // change handlers use the same split.
  w->CommentColorBox->SetSelected(RecordQColor(c.kind == 7 ? c.bccolor : c.color));
  w->CommentIntColorBox->SetSelected(RecordQColor(c.kind == 7 ? c.bgcolor : c.icolor));
  w->CommentColorBox->setEnabled(true);
  w->CaptionEd->setText(QString::fromStdU16String(fromfieldtree ? form.GetCommentCaption(false) : c.caption));
  w->ButtonCaptionEd->setText(QString::fromStdU16String(CaptionShown(c.ca)));
  // Shows the box height in points: 0.25 appears as 18, and Timer1Timer divides by 72 on the way
  // back.
  w->FontSizeEd->setValue((c.y2 - c.y1) * 72);
  w->MultilineCheck->setChecked((c.ffflags & 4096) != 0);
  w->CaptionEd->setEnabled(true);
  // FindPopup leaves the pop-up's index in form.anr; the pop-up's state then replaces the note's
  // own.
  if (c.kind != 17 && c.kind != 7 && c.popupsetted && form.FindPopup()) {
    const TComment& popup = (*form.apage->annots)[static_cast<uint32_t>(form.anr)];
    c.openit = popup.openit;
  }
  w->OpenUpCheck->setChecked(c.openit);
  w->OpenUpCheck->setEnabled(true);
  w->IconBox->setCurrentIndex(c.name >= 0 && c.name < w->IconBox->count() ? c.name : -1);
  w->IconBox->setEnabled(true);
}

// Writes the controls' contents into the shown record, then repaints its page and takes one undo
// level unless that is suppressed. Field calculation comes last, so it sees the new value.
void Timer1Timer(TMainForm& form) {
  TAnnotationForm* w = AnnotationForm;
  // Read before the window's flag is cleared below, because that request holds for one run only.
  const bool suppress = form.nosaveundo || (w && w->nexttimer1withnosaveundo);
  if (form.Timer1) form.Timer1->stop();
  if (!w) return;
  w->nexttimer1withnosaveundo = false;
  if (LocateShownComment(form)) {
    const int32_t pagenr = w->lastatvicecommentpage;
    TDynaArray<TComment>& coms = *form.apage->annots;
    // The searches below can move the current record; this index is used to return to it.
    const auto index = static_cast<uint32_t>(coms.CurrentIndex());
    if (!suppress) form.nosaveundo = true;
    TComment& c = *form.acom;
    std::u16string value;
    if (IsChoiceField(form)) {
      const TComment& field = form.GetFieldTypeRecord();
      const int row = w->AnnotListBox->currentRow();
      if (field.opts && row >= 0 && static_cast<uint32_t>(row) < field.opts->Count())
        value = (*field.opts)[static_cast<uint32_t>(row)].exportvalue;
    } else {
      value = NormalizeLineBreaks(w->KommentarMemo->toPlainText().toStdU16String());
    }
    const int32_t btn = form.GetBtnType(coms);
    if (!(c.kind == 7 && (btn == 1 || btn == 3 || btn == 4))) {
      // The old value has to be read before SetCommentText replaces it. An empty old value counts
      // as changed whatever the new one is.
      const std::u16string old = form.GetCommentText(false);
      if (old.empty() || old != value) form.ComChangeAllSiblings(coms);
    }
    form.SetCommentText(false, value);
    // The height goes to the shown field and to the other selected fields of the page. The y1 edge
    // stays and y2 moves: 18 gives y2 = y1 + 0.25.
    if (c.kind == 7 && w->fontsizehasbeenmodified) {
      const auto height = static_cast<float>(w->FontSizeEd->value() / 72);
      for (uint32_t i = 0; i < coms.Count(); ++i) {
        TComment& r = coms[i];
        if (&r != &c && !(r.selected && r.kind == 7)) continue;
        r.y2 = r.y1 + height;
        // Its appearance was built for the old height.
        r.comchanged = true;
      }
      coms.GetObject(index);
    }
    form.SetCommentCaption(false, w->CaptionEd->text().toStdU16String());
    // While the caption box is hidden, ca keeps its stored form and is not encoded again.
    if (!w->ButtonCaptionEd->isHidden()) c.ca = CaptionStored(w->ButtonCaptionEd->text().toStdU16String());
    c.date = LocalNow();
    if (c.kind == 7 && btn == 2) c.comchanged = true;
    if (c.kind != 7 && c.apps) c.apps->Clear();
    // A pop-up's text, caption, colour and date are copied to its note, so this must follow the
    // writes above. The note may be on another page, hence the return to the earlier page and
    // record afterwards.
    if (c.kind == 17 && c.parentsetted && form.FindParent(true)) {
      TPageRec& ppage = form.pages[static_cast<uint32_t>(form.anrpage)];
      if (ppage.annots && static_cast<uint32_t>(form.anr) < ppage.annots->Count()) {
        TComment& parent = (*ppage.annots)[static_cast<uint32_t>(form.anr)];
        parent.caption = c.caption;
        parent.captionsetted = true;
        parent.text = c.text;
        parent.textsetted = true;
        parent.color = c.color;
        parent.date = c.date;
      }
      form.ReturnToPreFindParentPage();
      coms.GetObject(index);
    }
    if (!suppress) {
      form.nosaveundo = false;
      form.SaveForUndo(pagenr);
    }
    form.PaintPageNr(pagenr - 1);
  }
  w->fontsizehasbeenmodified = false;
  // Runs even when no record was found. The flag is passed by reference and cleared by the
  // calculation itself, so it stays pending while calculation is switched off.
  if (w->needtocalcformfields)
    CalculateFormFields(form, TMainForm::Checked(form.Act(QStringLiteral("CalcFormCheck")), true),
                        w->needtocalcformfields);
}

}  // namespace vellumor
