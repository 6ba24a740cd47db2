// Highlighting keywords over the whole document and removing annotations in bulk. The keyword
// boxes come from the text runs' own character advances, so they lie on the words whatever the
// view's zoom; the search shows its progress and stops on Escape between pages.
#include <QAction>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

#include "annotations/LoginName.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

std::u16string LoginName() {
  std::string name;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) name = pw->pw_name;
  if (name.empty())
    if (const char* env = std::getenv("USER")) name = env;
  return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(std::min<size_t>(name.size(), 255)))
      .left(255)
      .toStdU16String();
}

namespace {

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = QChar(c).toUpper().unicode();
  return out;
}

// Where the keyword first stands in the run: in its codes, else its display text, else its
// decoded text; -1 when in none.
int32_t KeywordPosition(const TTextObj& t, const std::u16string& keyword) {
  for (const std::u16string* s : {&t.ntext, &t.text, &t.ctext}) {
    const size_t at = Upper(*s).find(keyword);
    if (at != std::u16string::npos) return static_cast<int32_t>(at);
  }
  return -1;
}

struct TKeywordBox {
  float left = 0, top = 0, right = 0, bottom = 0;  // inches from the page box's left and top
};

// The box of characters start .. start + len - 1 of a run, in inches from the box's left and top: along the baseline by the run's
// advances, across by its font size, through the run's matrix.
TKeywordBox RunCharBox(const ttext& o, int32_t start, int32_t len, const TPageBox& box) {
  const float h = o.textobj->hscale / 100;
  auto advance = [&](size_t i) {
    const float w = i < o.wids.size() ? o.wids[i] : 0;
    const float a = i < o.adds.size() ? o.adds[i] : 0;
    return (w + a) * h;
  };
  float u0 = 0, u1 = 0;
  for (size_t i = 0; i < static_cast<size_t>(start + len); ++i) {
    if (i < static_cast<size_t>(start)) u0 += advance(i);
    u1 += advance(i);
  }
  const TMatrixx& m = o.matrix2;
  const float bx = o.xp, by = o.yp - o.hoch;  // the run's origin on its baseline
  const float hei = o.fsizeTf;
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  for (const float u : {u0, u1})
    for (const float v : {0.0f, hei}) {
      const float px = u * m.a + v * m.c + bx, py = u * m.b + v * m.d + by;
      xmin = std::min(xmin, px);
      xmax = std::max(xmax, px);
      ymin = std::min(ymin, py);
      ymax = std::max(ymax, py);
    }
  return {(xmin - box.x1) / 72, (box.y2 - ymax) / 72, (xmax - box.x1) / 72, (box.y2 - ymin) / 72};
}

uint32_t WindowsColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}

}  // namespace

void TMainForm::RepaintAfterBulkChange() {
  DelAllPageBits();
  const int tab = PageControl2 ? PageControl2->currentIndex() : 1;
  if (tab == 1 && PaintBox1) PaintBox1->update();
  if (tab == 2 && PaintBox2) PaintBox2->update();
  if (tab == 3 && PaintBox3) PaintBox3->update();
}

void TMainForm::EditHighlightkeywords2Click() {
  THilightContentForm* dialog = HilightContentForm;
  if (ShowModal(dialog) == QDialog::Accepted) {
    const std::u16string author =
        Checked(Act(QStringLiteral("OptionsAddauthornametocommentfields1")), true) ? LoginName() : u" ";
    static constexpr int32_t kKinds[3] = {5, 6, 4};  // Highlight, Underline, Strikeout
    const auto count = static_cast<int32_t>(pages.Count());
    for (int row = 0; row < 10; ++row) {
      const std::u16string keyword = Upper(dialog->Edit[row]->text().toStdU16String());
      if (keyword.empty()) continue;
      const uint32_t color = WindowsColor(dialog->FarloColorComboBox[row]->Selected());
      const int32_t kind = kKinds[std::clamp(dialog->ComboBox[row]->currentIndex(), 0, 2)];
      escapepressed = false;
      for (int32_t i = 1; i <= count; ++i) {
        QCoreApplication::processEvents();
        if (escapepressed) break;
        SetProStatus(i * 100 / count);
        if (pageed) pageed->setValue(i);
        TPageRec* page = pages.GetObject(static_cast<uint32_t>(i - 1));
        if (!page->interpreted && page->contentdecoded) {
          int32_t len = page->contentlen;
          InterPretPage(page->content, len, i, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
          page = pages.GetObject(static_cast<uint32_t>(i - 1));
          page->interpreted = true;
        }
        // Annotation rectangles count x from the MediaBox's left edge and y down from the page top.
        TPageBox box = page->mediabox;
        if (page->hascropbox && page->cropbox.y2 <= page->mediabox.y2) box.y2 = page->cropbox.y2;
        bool added = false;
        for (uint32_t k = 0; k < texte.Count(); ++k) {
          const ttext& o = texte[k];
          if (o.page != i || o.objtyp != 0 || !o.textobj) continue;
          const int32_t at = KeywordPosition(*o.textobj, keyword);
          if (at < 0) continue;
          const TKeywordBox r = RunCharBox(o, at, static_cast<int32_t>(keyword.size()), box);
          if (!added) BeginRecordChange(i);
          added = true;
          AddKeywordHighlight(i, r.left, r.top, r.right, r.bottom, kind, color, author);
        }
        if (added) EndRecordChange(i);
      }
    }
    SetProStatus(0);
  }
  RepaintAfterBulkChange();
}

void TMainForm::EditDeleteallhighlightannotations1Click() {
  DeleteNewHighlightAnnotations();
  RepaintAfterBulkChange();
}

void TMainForm::Action9Execute() {
  RemoveAllAnnotations();
  DeHighlightAll();
  SetStateToModified();
  RepaintView();
}

void TMainForm::MarkerHilightActionExecute() {
  // A tool of the annotation group: the tool table clears the selections before and after.
  if (QAction* marker = Act(QStringLiteral("MarkerHilightAction"))) ToolCommand(marker);
}

}  // namespace vellumor
