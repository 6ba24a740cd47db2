// The "Pages" tab: one row per page with its icon and state, a preview of the selected page,
// and the commands that reorder pages, mark them deleted and hide or show their content. Moves
// swap page records and every list that names pages by number, so objects, pictures and fonts
// follow their page. The list's own handlers are silent while inopenfile is set, so that a
// programmatic change of the list starts no preview repaint.
#include <QApplication>
#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/MainForm.h"
#include "app/PageListView.h"
#include "app/Texts.h"
#include "core/Translation.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/BitmapPart.h"
#include "render/PageGeometry.h"
#include "render/PageObjectRelease.h"

namespace vellumor {

namespace {

// Builds the page list with its preview and carries out its commands on the selected rows. Row i
// stands for pages[i], while PaintPage, the page field and the texts count from 1. A selection
// change starts Timer2, which ends in PaintBox2Paint; that draws the preview and refreshes the
// page's icon in PageImageList. The commands change the page records first hand and then call
// SetStateToModified. inopenfile both silences the list's handlers and keeps the move functions
// from running inside each other, so a function that sets it must clear it on every way out.
constexpr int kIconSize = 64;

// PaintPage asks for another pass while the interpreter needs one; a few are always enough.
constexpr int kMaxPaintPasses = 4;

}  // namespace

// Language 0 covers both English entries, so the number alone is not enough: the first entry must
// be checked as well. Returns false while the action does not exist yet.
bool TMainForm::InchUnits() const {
  return CurrentLanguage() == 0 && LanguageEnglish1 && LanguageEnglish1->isChecked();
}

// Creates the widgets and connects them, but not the timers' timeouts, which ConnectPageListTimers
// handles. The button connections use PageMoveTimer and PageMoveTimer2 when a button is pressed,
// so those must exist by then.
void TMainForm::CreatePagesTab(QWidget* tab, QVBoxLayout* layout) {
  auto* splitter = new QSplitter(Qt::Horizontal, tab);
  splitter->setObjectName(QStringLiteral("PagesSplitter"));
  auto* list = new TPageListView(splitter);
  ListView1 = list;
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QStringLiteral("Page no."), QStringLiteral("State")});
  ListView1->setColumnWidth(0, 150);
  ListView1->setColumnWidth(1, 100);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setIconSize(QSize(kIconSize, kIconSize));
  // With scrolling by pixels the scroll bar's value is in pixels too; the move functions depend on
  // this when they add row positions to it.
  ListView1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { ListView1KeyDown(key, modifiers); };
  list->OnRightClick = [this](const QPoint& global) {
    // The menu is made later, in BindPageListCommands, so a right click before that does nothing.
    if (PagesPopup) PagesPopup->popup(global);
  };
  list->OnDragOver = [this](QObject* source) { return ListView1DragOver(source); };
  list->OnDragDrop = [this](QObject* source, const QPoint& at) { ListView1DragDrop(source, at); };
  // Goes through a timer, so that a quick run of selection changes leads to one repaint and not
  // one for each row.
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1Change(); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });

  auto* preview = new QWidget(splitter);
  preview->setObjectName(QStringLiteral("Panel10"));
  auto* previewLayout = new QVBoxLayout(preview);
  auto* buttons = new QHBoxLayout;
  auto button = [&](QToolButton*& field, const char* name, const QString& hint, const QString& sign) {
    field = new QToolButton(preview);
    field->setObjectName(QString::fromLatin1(name));
    field->setToolTip(hint);
    field->setText(sign);
    field->setAutoRaise(true);
    buttons->addWidget(field);
  };
  button(MoveTotheStart, "MoveTotheStart", QStringLiteral("Move to the start"), QStringLiteral("\u21C8"));
  button(MoveUpBtn, "MoveUpBtn", QStringLiteral("Move upward"), QStringLiteral("\u2191"));
  button(DelPBtn, "DelPBtn", QStringLiteral("Delete"), QStringLiteral("\u2715"));
  button(MoveDownBtn, "MoveDownBtn", QStringLiteral("Move downward"), QStringLiteral("\u2193"));
  button(MoveToTheEnd, "MoveToTheEnd", QStringLiteral("Move to the end"), QStringLiteral("\u21CA"));
  buttons->addWidget(new QLabel(QStringLiteral("Zoom:"), preview));
  ZoomEd2 = MakeSpinEdit(preview, "ZoomEd2", 1, 300, 60, 0, 10);
  buttons->addWidget(ZoomEd2);
  buttons->addStretch();
  previewLayout->addLayout(buttons);
  ProgressBar1 = new QProgressBar(preview);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  previewLayout->addWidget(ProgressBar1);
  ScrollBox2 = new QScrollArea(preview);
  ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
  // The box is given the address of previewimage, so PaintBox2Paint only has to replace the
  // image's content and ask for an update.
  PaintBox2 = new TPreviewPaintBox(ScrollBox2, &previewimage);
  PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
  PaintBox2->resize(105, 105);
  ScrollBox2->setWidget(PaintBox2);
  ScrollBox2->setWidgetResizable(false);
  previewLayout->addWidget(ScrollBox2, 1);
  // Lies under the preview; only the icon rendering uses it, as its output paint box.
  PaintBox5 = new QWidget(preview);
  PaintBox5->setObjectName(QStringLiteral("PaintBox5"));
  PaintBox5->resize(105, 105);
  PaintBox5->hide();
  layout->addWidget(splitter, 1);
  // Keeps the list's width in the same array that SaveOptions stores, so the position of the
  // divider survives a restart.
  connect(splitter, &QSplitter::splitterMoved, this, [this] { panelsizes[2] = ListView1->width(); });
  // A zoom change repaints at once, without the delay used for selection changes.
  connect(ZoomEd2, &QDoubleSpinBox::valueChanged, this, [this] { PaintBox2Paint(); });

  // A held move button repeats its step: first after 500 ms, then every 100 ms. The release
  // stops both timers before the click comes, so the click adds its own step.
  auto hold = [this](QToolButton* b, int direction) {
    // Stops a repetition that may still be running before the first delay starts, so both timers
    // never run together after a press.
    connect(b, &QToolButton::pressed, this, [this, direction] {
      pagemovedirection = direction;
      PageMoveTimer2->stop();
      PageMoveTimer->start();
    });
    connect(b, &QToolButton::released, this, [this] {
      PageMoveTimer->stop();
      PageMoveTimer2->stop();
    });
  };
  hold(MoveUpBtn, -1);
  hold(MoveDownBtn, 1);
  connect(MoveUpBtn, &QToolButton::clicked, this, [this] { MoveUpBtnClick(); });
  connect(MoveDownBtn, &QToolButton::clicked, this, [this] { MoveDownBtnClick(); });
  connect(MoveTotheStart, &QToolButton::clicked, this, [this] { MoveTotheStartClick(); });
  connect(MoveToTheEnd, &QToolButton::clicked, this, [this] { MoveToTheEndClick(); });
  connect(DelPBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
}

// Connects the named commands to this window's functions and passes the set of bound names on to
// BindAction. It then builds the pop-up menu from the same actions, so a menu entry and its
// command share one state.
void TMainForm::BindPageListCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("PagesSelectall1", [this] { PagesSelectall1Click(); });
  bind("DelBtn", [this] { DelBtnClick(); });
  bind("ShowBtn", [this] { ShowBtnClick(); });
  bind("HideBtn", [this] { HideBtnClick(); });
  bind("ShowContentBtn", [this] { ShowContentBtnClick(); });
  bind("MoveUpBtn", [this] { MoveUpBtnClick(); });
  bind("MoveDownBtn", [this] { MoveDownBtnClick(); });
  bind("ReadinAllTumbs", [this] { ReadinAllTumbsExecute(); });
  // Only clears the flag. The loop in ReadinAllTumbsExecute tests it before each page and ends by
  // itself, so cancelling takes effect after the page in progress.
  bind("Action10", [this] { inreadintump = false; });
  bind("ShowPagePreviewinPages", [this] { PaintBox2Paint(); });
  bind("ChangeSizeBtn", [this] { ChangeSizeBtnClick(); });
  bind("FilePrint1", [this] { FilePrint1Click(); });
  bind("FilePrintAcrobat1", [this] { FilePrintAcrobat1Click(); });
  bind("FilePagesetup2", [this] { FilePagesetup2Click(); });
  bind("PrinterSetupAction", [this] { PrinterSetupActionExecute(); });
  bind("FileSendasemailattachment1", [this] { FileSendasemailattachment1Click(); });
  bind("HelpHelpfile1", [this] { ImageBtn1Click(); });
  bind("HelpTutorials2", [this] { HelpTutorials2Click(); });
  UpdateCopyCommands();

  // The list's pop-up menu.
  PagesPopup = new QMenu(this);
  PagesPopup->setObjectName(QStringLiteral("PagesPopup"));
  // A name without an action is left out of the menu instead of adding an empty entry.
  auto item = [&](const char* name) {
    if (QAction* a = Act(QString::fromLatin1(name))) PagesPopup->addAction(a);
  };
  item("DelBtn");
  item("ShowBtn");
  PagesPopup->addSeparator();
  item("RotPagesLeftBtn");
  item("RotPagesRightBtn");
  PagesPopup->addSeparator();
  item("ChangeSizeBtn");
  PagesPopup->addSeparator();
  item("PagesSelectall1");
  PagesPopup->addSeparator();
  item("ExtractPagesBtn");
}

void TMainForm::ConnectPageListTimers() {
  // The timers of a held move button.
  connect(PageMoveTimer, &QTimer::timeout, this, [this] {
    // Stopped by hand so that it fires once per press; from here on the second timer sets the
    // pace.
    PageMoveTimer->stop();
    PageMoveTimer2->start();
  });
  connect(PageMoveTimer2, &QTimer::timeout, this, [this] {
    // Calls the Do functions, not the Click ones, because those stop both timers and would end the
    // repetition after its first tick. A direction of 0 moves nothing.
    if (pagemovedirection < 0)
      MoveUpBtnDo();
    else if (pagemovedirection > 0)
      MoveDownBtnDo();
  });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

// Takes a row number from 0 and returns null for a number outside the list or before the list
// exists. Callers walk over the page records, which may outnumber the rows, so they must test the
// result.
QTreeWidgetItem* TMainForm::PageItem(int32_t index) const {
  if (!ListView1 || index < 0 || index >= ListView1->topLevelItemCount()) return nullptr;
  return ListView1->topLevelItem(index);
}

void TMainForm::ListView1Change() {
  if (inopenfile) return;
  // Stop and start together restart the full delay, so only the last of several quick changes
  // reaches Timer2Timer.
  Timer2->stop();
  Timer2->start();
}

void TMainForm::Timer2Timer() {
  // Stopped before painting, so one selection change gives one repaint.
  Timer2->stop();
  PaintBox2Paint();
}

// Returns the zoom in percent at which the whole page box fits the icon. The smaller of the two
// ratios wins, so the longer side decides: a box of 612 by 792 at 96 dpi gives about 7.84 across
// and 6.06 down, and 6.06 is returned. It measures pagebox, so callers refresh that from ShownBox
// first.
float TMainForm::IconZoom(const TPageRec& page) {
  const double dpi = ViewDpi();
  const double w = static_cast<double>(page.pagebox.x2) - page.pagebox.x1;
  const double h = static_cast<double>(page.pagebox.y2) - page.pagebox.y1;
  // An empty box (or a resolution of 0) has no size to fit: the icon stays white.
  if (!(w > 0) || !(h > 0) || dpi <= 0) return 0;
  const double zx = 460800 / (w * dpi), zy = 460800 / (h * dpi);
  return static_cast<float>(std::min(zx, zy));
}

// Leaves its result in pageicon, which the caller must copy before the next call overwrites it.
// The index counts from 0, and a zoom of 0 or less gives a plain white icon.
void TMainForm::RenderPageIcon(int32_t index, float zoom, int) {
  pageicon = QImage(kIconSize, kIconSize, QImage::Format_RGB32);
  pageicon.fill(Qt::white);
  if (zoom <= 0) return;
  gdi::TCanvas canvas(&pageicon);
  // PaintPage first sizes its output box to the page and returns without painting when the size
  // changed; it is called again then, and while it asks for another pass.
  for (int pass = 0; pass < kMaxPaintPasses; ++pass) {
    // The size is remembered to detect whether PaintPage resized the box; the loop ends after a
    // pass that neither resized it nor asked for another.
    const QSize before = PaintBox5->size();
    bool again = false;
    donotpaintthenext = false;
    isthispagepainted = false;
    PaintPage(canvas, index + 1, zoom, false, 1.0f, 5, 5, again, PaintBox5, true, false);
    if (!again && PaintBox5->size() == before) break;
  }
  // Ends the painting on pageicon before the callers turn it into a pixmap.
  canvas.ReleasePainter();
  isthispagepainted = false;
}

// Sets the icons by position from PageImageList, so after a move it is enough to have swapped the
// entries there. Rows beyond the end of that list lose their icon.
void TMainForm::ShowPageIcons() {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (i < PageImageList.size())
      item->setIcon(0, QIcon(PageImageList[i]));
    else
      item->setIcon(0, QIcon());
  }
}

// Draws the first selected page into previewimage and then renews that page's icon. It does
// nothing while the preview command is unchecked, and with no selection it fills the box with the
// background colour.
void TMainForm::PaintBox2Paint() {
  if (!PaintBox2) return;
  if (QAction* show = Act(QStringLiteral("ShowPagePreviewinPages")); show && !show->isChecked()) return;
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  const QColor workspace = palette().color(QPalette::Dark);
  if (selected.isEmpty()) {
    inpaint = false;
    previewimage = QImage(PaintBox2->size(), QImage::Format_RGB32);
    previewimage.fill(workspace);
    PaintBox2->update();
    return;
  }
  // The first selected row in list order.
  int32_t index = ListView1->topLevelItemCount();
  for (QTreeWidgetItem* item : selected) index = std::min(index, ListView1->indexOfTopLevelItem(item));
  // A row can lack a page record, and then there is nothing to draw.
  if (index < 0 || static_cast<uint32_t>(index) >= pages.Count()) return;
  donotpaintthenext = false;
  isthispagepainted = false;
  const float zoom = static_cast<float>(ZoomEd2->value());
  for (int pass = 0; pass < kMaxPaintPasses; ++pass) {
    // Made anew in each pass, because PaintPage may resize PaintBox2. If the box was 105 by 105
    // and becomes 400 by 500, the sizes differ after the first pass and the second one starts with
    // an image of 400 by 500. The minimum of 1 by 1 avoids a null image, which cannot be painted
    // on.
    previewimage = QImage(PaintBox2->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    previewimage.fill(workspace);
    gdi::TCanvas canvas(&previewimage);
    bool again = false;
    PaintPage(canvas, index + 1, zoom, false, 1.0f, 5, 5, again, PaintBox2, true, false);
    canvas.ReleasePainter();
    if (!again && previewimage.size() == PaintBox2->size()) break;
  }
  PaintBox2->update();

  // The icon of the page, at least 2 % (a very large page is cut off in it).
  TPageRec& page = pages[static_cast<uint32_t>(index)];
  // Must precede IconZoom, which works from this box.
  page.pagebox = ShownBox(page);
  float zoomicon = IconZoom(page);
  // A zoom of 0 is left alone, since it means an empty box and should give a white icon, not one
  // drawn at 2 %.
  if (zoomicon > 0) zoomicon = std::max(zoomicon, 2.0f);
  RenderPageIcon(index, zoomicon, 1);
  // Icons may not have been read in yet. The list is filled up with white ones to one per page, so
  // that the assignment by index below has an entry to replace.
  while (PageImageList.size() < static_cast<qsizetype>(pages.Count())) {
    QPixmap white(kIconSize, kIconSize);
    white.fill(Qt::white);
    PageImageList.append(white);
  }
  PageImageList[index] = QPixmap::fromImage(pageicon);
  if (QTreeWidgetItem* item = PageItem(index)) item->setIcon(0, QIcon(PageImageList[index]));
}

void TMainForm::ListView1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // 65 and 97 are the codes of "A" and "a", so Ctrl+A selects all pages.
  if ((modifiers & Qt::ControlModifier) && (key == 65 || key == 97)) PagesSelectall1Click();
}

// Selects under inopenfile, so ListView1Change returns early and no repaint is started for the new
// selection. The early return keeps this function from clearing a flag that another one has set.
void TMainForm::PagesSelectall1Click() {
  if (inopenfile) return;
  inopenfile = true;
  ListView1->selectAll();
  inopenfile = false;
}

// Uses the current row if it is selected, otherwise the first entry of the selection. The row
// number is raised by 1 because the page field counts from 1, and then the second tab is brought
// to the front.
void TMainForm::ListView1DblClick() {
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item || !item->isSelected()) {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty()) return;
    item = selected.first();
  }
  pageed->setValue(ListView1->indexOfTopLevelItem(item) + 1);
  PageControl2->setCurrentIndex(1);
}

// Drags can name either the list or its viewport as their source, so both are accepted; drags from
// elsewhere are refused.
bool TMainForm::ListView1DragOver(QObject* source) const { return source == ListView1 || source == ListView1->viewport(); }

// Turns a drop into repeated single steps, so the whole selection travels and the swaps in
// MoveUpBtnDo and MoveDownBtnDo do the bookkeeping. The distance is measured from the first
// selected row, and the pages end up directly before the row they were dropped on.
void TMainForm::ListView1DragDrop(QObject* source, const QPoint& at) {
  if (!ListView1DragOver(source)) return;
  QTreeWidgetItem* target = ListView1->itemAt(at);
  if (!target) {
    // Dropped on empty space: the current page goes to the end.
    if (QAction* end = Act(QStringLiteral("MoveToTheEnd"))) end->trigger();
    else if (MoveToTheEnd) MoveToTheEnd->click();
    return;
  }
  const int t = ListView1->indexOfTopLevelItem(target);
  int s = -1;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->isSelected()) {
      s = i;
      break;
    }
  if (s < 0) return;
  // Dropping on the first selected row or on the one after it changes nothing, since the page
  // already stands there. With s = 5 and t = 2, three steps upward bring it to row 2 and push the
  // target to row 3.
  if (t < s + 2) {
    if (t > s - 1) return;
    for (int n = 0; n < s - t; ++n) MoveUpBtnDo();
  } else {
    // Selected rows up to the target take up places themselves and are subtracted. With rows 0 and
    // 1 selected and a drop on row 5, c is 2 and three steps down put them in rows 3 and 4, just
    // before the target.
    int c = 0;
    for (int i = s; i <= t; ++i)
      if (ListView1->topLevelItem(i)->isSelected()) ++c;
    for (int n = 0; n < t - c - s; ++n) MoveDownBtnDo();
  }
}

// Only marks the pages and shows the state in the second column; the records stay in place, so
// ShowBtnClick can take the mark back.
void TMainForm::DelBtnClick() {
  for (uint32_t n = 1; n <= pages.Count(); ++n) {
    QTreeWidgetItem* item = PageItem(static_cast<int32_t>(n - 1));
    if (!item || !item->isSelected()) continue;
    item->setText(1, Text(51));
    pages[n - 1].deleted = true;
  }
  SetStateToModified();
}

// The counterpart of DelBtnClick: clears the deleted mark. It does not bring back hidden content,
// which is the task of ShowContentBtnClick.
void TMainForm::ShowBtnClick() {
  for (uint32_t n = 1; n <= pages.Count(); ++n) {
    QTreeWidgetItem* item = PageItem(static_cast<int32_t>(n - 1));
    if (!item || !item->isSelected()) continue;
    item->setText(1, Text(30));
    pages[n - 1].deleted = false;
  }
  SetStateToModified();
}

// The flag covers pages hidden in this session, the comparison those read from a file. A box from
// 0 to 595 becomes 595 to 1190 when hidden: its left edge equals its width of 595, so it is
// recognised.
bool TMainForm::PageContentHidden(const TPageRec& page) {
  if (page.contenthidden) return true;
  // A file saved with hidden content: the MediaBox starts where a box from 0 of its width ended.
  const float width = page.mediabox.x2 - page.mediabox.x1;
  return page.mediabox.x1 != 0 && width > 0 && page.mediabox.x1 == width;
}

// Hides content by moving the MediaBox to the right of itself, so the page keeps its size but
// shows an empty area. With a shown width of 595, the box 0 to 595 becomes 595 to 1190.
void TMainForm::HideBtnClick() {
  bool skipped = false;
  for (uint32_t n = 0; n < pages.Count(); ++n) {
    QTreeWidgetItem* item = PageItem(static_cast<int32_t>(n));
    if (!item || !item->isSelected()) continue;
    TPageRec& page = pages[n];
    // The shift assumes a left edge at 0, so other pages are passed over. This includes pages
    // already hidden, which would otherwise move a second time. The remaining selected pages are
    // still handled, and the message appears once after the loop.
    if (page.mediabox.x1 != 0) {
      skipped = true;
      continue;
    }
    page.pagebox = ShownBox(page);
    const float right = page.mediabox.x2;
    page.mediabox.x1 = right;
    page.mediabox.x2 = right + page.pagebox.x2;
    page.contenthidden = true;
    // The cached picture was drawn for the old box, so it is emptied before the shown box is
    // worked out again.
    if (page.cachebit) page.cachebit->SetWidth(0);
    page.pagebox = ShownBox(page);
  }
  if (skipped) ShowMessage(Text(52), QApplication::applicationName(), QMessageBox::Critical);
  PaintBox2Paint();
  SetStateToModified();
}

void TMainForm::ShowContentBtnClick() {
  for (uint32_t n = 0; n < pages.Count(); ++n) {
    QTreeWidgetItem* item = PageItem(static_cast<int32_t>(n));
    if (!item || !item->isSelected()) continue;
    TPageRec& page = pages[n];
    // Only pages whose content was hidden: any other page keeps its boxes as they are.
    if (!PageContentHidden(page)) continue;
    // Undoes the shift: 595 to 1190 becomes 0 to 595. The right edge has to be reduced first,
    // while x1 still holds the offset.
    page.mediabox.x2 -= page.mediabox.x1;
    page.mediabox.x1 = 0;
    page.contenthidden = false;
    if (page.cachebit) page.cachebit->SetWidth(0);
    page.pagebox = ShownBox(page);
  }
  PaintBox2Paint();
  SetStateToModified();
}

// Exchanges two page numbers, counted from 0, wherever pictures, fonts, patterns and shadings
// refer to them. Must be called once for each swap of page records, with the same pair, or these
// objects would stay with the wrong page.
void TMainForm::SwapPageUses(int32_t i1, int32_t i2) {
  auto swap = [&](int32_t& v) {
    // The second test must be an else branch; otherwise a value just changed from i1 to i2 would
    // be changed straight back.
    if (v == i1)
      v = i2;
    else if (v == i2)
      v = i1;
  };
  for (uint32_t b = 0; b < bilder.Count(); ++b) {
    TDynaArray<TPageUse>* uses = bilder[b].picpages.get();
    // A picture without a list of uses has a null pointer here; the loop condition skips it. The
    // fonts below are treated the same way.
    for (uint32_t k = 0; uses && k < uses->Count(); ++k) swap((*uses)[k].page);
  }
  for (uint32_t f = 0; f < fonts.Count(); ++f) {
    TDynaArray<int32_t>* uses = fonts[f].usepages.get();
    for (uint32_t k = 0; uses && k < uses->Count(); ++k) swap((*uses)[k]);
  }
  // Patterns and shadings are looked up by the page they were read for.
  for (uint32_t k = 0; k < patterns.Count(); ++k) swap(patterns[k].page);
  for (uint32_t k = 0; k < shadings.Count(); ++k) swap(shadings[k].page);
}

// Takes row numbers from 0 like SwapPageUses, but texts store page numbers from 1. For rows 2 and
// 3 it therefore exchanges pages 3 and 4.
void TMainForm::VertauscheTextePages(int32_t i1, int32_t i2) {
  const int32_t a = i1 + 1, b = i2 + 1;
  for (uint32_t k = 0; k < texte.Count(); ++k) {
    int32_t& p = texte[k].page;
    if (p == b)
      p = a;
    else if (p == a)
      p = b;
  }
}

namespace {

// Swaps the caption and state of two rows; each row keeps its place and selection.
void SwapRowTexts(QTreeWidgetItem* a, QTreeWidgetItem* b) {
  // Covers both columns. The icons are not touched, as ShowPageIcons sets them afterwards from the
  // swapped image list.
  for (int c = 0; c < 2; ++c) {
    const QString t = a->text(c);
    a->setText(c, b->text(c));
    b->setText(c, t);
  }
}

}  // namespace

// Moves every selected page one place up, from the top row down, so a block keeps its order: with
// rows 2 and 3 selected, row 2 changes places with row 1 first, then row 3 with the freed row 2.
// Selection changes made here stay silent because inopenfile is set.
void TMainForm::MoveUpBtnDo() {
  if (inopenfile) return;
  inopenfile = true;
  const int count = ListView1->topLevelItemCount();
  const auto pagecount = static_cast<int32_t>(pages.Count());
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (!item->isSelected()) continue;
    // Row 0 is looked at first, so if it is selected the function leaves before anything has been
    // moved, and the other selected pages stay where they are too.
    if (i == 0) {
      inopenfile = false;
      return;
    }
    if (i >= pagecount) continue;
    pages.Change(i - 1, i);
    // The image list can be shorter than the page list while icons have not been read, so both
    // places must exist before they are swapped.
    if (i < PageImageList.size()) PageImageList.swapItemsAt(i - 1, i);
    QTreeWidgetItem* above = ListView1->topLevelItem(i - 1);
    SwapRowTexts(above, item);
    item->setSelected(false);
    above->setSelected(true);
    // The records, the row texts and both kinds of page reference have to be exchanged for the
    // same pair within one step, since the next step already works with the new numbering.
    SwapPageUses(i - 1, i);
    VertauscheTextePages(i - 1, i);
    donotpaintthenext = false;
  }
  ShowPageIcons();
  // Keeps the first selected row in sight near the top.
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (!item->isSelected()) continue;
    const int top = ListView1->visualItemRect(item).top();
    const int height = std::abs(ListView1->fontMetrics().height());
    // Scrolls back when the row lies less than two text lines below the top edge. With a height of
    // 16 and a top of 10, the bar goes back by 22 pixels, which puts the row at 32.
    if (top < 2 * height) {
      QScrollBar* bar = ListView1->verticalScrollBar();
      bar->setValue(bar->value() + top - 2 * height);
    }
    break;
  }
  inopenfile = false;
  SetStateToModified();
}

// Mirrors MoveUpBtnDo but walks from the last row upward, so that a selected row always finds its
// lower neighbour already moved on. If the last row is selected, nothing moves at all.
void TMainForm::MoveDownBtnDo() {
  if (inopenfile) return;
  inopenfile = true;
  const int count = ListView1->topLevelItemCount();
  const auto pagecount = static_cast<int32_t>(pages.Count());
  for (int i = count - 1; i >= 0; --i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (!item->isSelected()) continue;
    if (i == count - 1) {
      inopenfile = false;
      return;
    }
    // The swap needs a record at i + 1 as well, hence the limit two below the count.
    if (i > pagecount - 2) continue;
    pages.Change(i, i + 1);
    if (i + 1 < PageImageList.size()) PageImageList.swapItemsAt(i, i + 1);
    QTreeWidgetItem* below = ListView1->topLevelItem(i + 1);
    SwapRowTexts(item, below);
    item->setSelected(false);
    below->setSelected(true);
    SwapPageUses(i, i + 1);
    VertauscheTextePages(i, i + 1);
    donotpaintthenext = false;
  }
  ShowPageIcons();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (!item->isSelected()) continue;
    const int top = ListView1->visualItemRect(item).top();
    const int height = std::abs(ListView1->fontMetrics().height());
    // Measures how far the row, with a margin of two text lines, reaches past the lower edge. With
    // a top of 380, a height of 16 and a viewport of 400, the excess is 12 and the list scrolls by
    // that much.
    const int excess = top + 2 * height - ListView1->viewport()->height();
    if (excess > 0) {
      QScrollBar* bar = ListView1->verticalScrollBar();
      bar->setValue(bar->value() + excess);
    }
    break;
  }
  inopenfile = false;
  SetStateToModified();
}

// Serves the button and the command alike. Called while the repeat timer is running, it only ends
// the repetition; otherwise it makes one step.
void TMainForm::MoveUpBtnClick() {
  const bool repeating = PageMoveTimer2->isActive();
  PageMoveTimer->stop();
  PageMoveTimer2->stop();
  if (!repeating) MoveUpBtnDo();
}

void TMainForm::MoveDownBtnClick() {
  const bool repeating = PageMoveTimer2->isActive();
  PageMoveTimer->stop();
  PageMoveTimer2->stop();
  if (!repeating) MoveDownBtnDo();
}

// Renders the icons of all pages in order. Events are handled between pages, so the window stays
// usable; the flag therefore serves both to refuse a second start and to let Action10 end the
// loop.
void TMainForm::ReadinAllTumbsExecute() {
  if (inreadintump) return;
  inreadintump = true;
  PageImageList.clear();
  const auto count = static_cast<int32_t>(pages.Count());
  for (int32_t i = 0; i < count && inreadintump; ++i) {
    // The user may cancel here, or use other commands; the page in progress is still done.
    QCoreApplication::processEvents();
    // Commands run during the event handling may have removed pages, so the count is checked again
    // and the reference to the page is taken only afterwards.
    if (i >= static_cast<int32_t>(pages.Count())) break;
    TPageRec& page = pages[static_cast<uint32_t>(i)];
    page.pagebox = ShownBox(page);
    // Noted before rendering, because drawing the icon can interpret the page. Only objects loaded
    // for the icon are released below; a page that was already interpreted keeps its own.
    const bool wasinterpreted = page.interpreted;
    RenderPageIcon(i, IconZoom(page), 2);
    PageImageList.append(QPixmap::fromImage(pageicon));
    // Each icon shows as it is read, and the bar follows.
    if (QTreeWidgetItem* item = PageItem(i)) item->setIcon(0, QIcon(PageImageList.back()));
    // Widened to 64 bits before multiplying, so a large page number cannot overflow. The third of
    // 12 pages gives 300 / 12 = 25.
    ProgressBar1->setValue(static_cast<int>(static_cast<int64_t>(i + 1) * 100 / count));
    // One page's objects at a time: the icons of a long document must not hold all of them.
    if (!wasinterpreted && static_cast<uint32_t>(i) < pages.Count() && pages[static_cast<uint32_t>(i)].interpreted)
      ReleasePageObjects(*this, i + 1);
  }
  // Reached after a cancelled run as well: rows whose icon was not read are left without one, and
  // the bar and the flag are reset.
  ShowPageIcons();
  ProgressBar1->setValue(0);
  inreadintump = false;
}

}  // namespace vellumor
