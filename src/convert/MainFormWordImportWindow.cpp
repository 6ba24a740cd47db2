// The document import window: picking a Word file, favourite folders, the page view on the
// second tab and "Convert". The layout and the painting rules are the Qt-free TWordLayout's;
// this file gives them a bitmap to paint on, a scroll area and the controls.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "app/HistoryLists.h"
#include "convert/WordPagePainter.h"
#include "convert/WordToPDFForm.h"
#include "core/AtomicOutput.h"
#include "core/Translation.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"
#include "render/BitmapPart.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

// The same grey DrawPages fills the viewport with, so a composed page joins the ground around it
// without an edge. Its three bytes are equal, so the colour order does not matter.
constexpr gdi::COLORREF kGray = 0x808080;

// Painting on the page bitmap through the GDI stand-in, fonts made at the view's zoom and dpi.
class TScreenImportTarget final : public TImportPaintTarget {
 public:
  // The canvas is held by reference and has to outlive the target, whose destructor still uses it.
  TScreenImportTarget(gdi::TCanvas& canvas, int32_t zoom, int32_t dpi) : canvas_(canvas), zoom_(zoom), dpi_(dpi) {}
  // The map owns the fonts. The canvas gives up its selected font first, so that no font is
  // deleted while it is still selected.
  ~TScreenImportTarget() override {
    gdi::SelectObject(&canvas_, nullptr);
    for (auto& [key, font] : fonts_) gdi::DeleteObject(font);
  }
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 color) override {
    // An empty or reversed rectangle is dropped before it reaches the canvas.
    if (x2 > x1 && y2 > y1) canvas_.FillRect(x1, y1, x2, y2, color);
  }
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 pen, int32_t penwidth, bool fill,
                 TColor32 brush) override {
    // The inside is filled first and the frame drawn over it with a clear brush. A pen width of 0
    // or less leaves just the filling.
    if (fill) canvas_.FillRect(x1, y1, x2, y2, brush);
    if (penwidth <= 0) return;
    canvas_.SetPen(pen, penwidth);
    canvas_.SetBrushClear();
    canvas_.Rectangle(x1, y1, x2, y2);
    // Back to the thin black pen, so that the next drawing does not inherit this colour and width.
    canvas_.SetPen(0, 1);
  }
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 pen, int32_t penwidth, bool fill,
               TColor32 brush) override {
    // Drawn directly with the canvas's QPainter, so pen and brush are set there and not through
    // the canvas. Without a painter nothing is drawn.
    QPainter* p = canvas_.Painter();
    if (!p) return;
    p->setPen(penwidth > 0 ? QPen(QColor(gdi::GetRValue(pen), gdi::GetGValue(pen), gdi::GetBValue(pen)), penwidth)
                           : QPen(Qt::NoPen));
    p->setBrush(fill ? QBrush(QColor(gdi::GetRValue(brush), gdi::GetGValue(brush), gdi::GetBValue(brush)))
                     : QBrush(Qt::NoBrush));
    // QRect wants a width and a height: corners at 10 and 30 give a width of 20.
    p->drawEllipse(QRect(x1, y1, x2 - x1, y2 - y1));
  }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 color, int32_t width) override {
    // A width of 0 or less is raised to 1, so a thin line does not vanish at a small zoom.
    canvas_.SetPen(color, std::max(1, width));
    canvas_.MoveTo(x1, y1);
    canvas_.LineTo(x2, y2);
    canvas_.SetPen(0, 1);
  }
  void SetFont(const std::u16string& name, double size, uint8_t style, uint8_t charset) override {
    // A font is made once per target and then found again by this key. Zoom and dpi are missing
    // from the key because they stay fixed for the target's life; if they could change, stale
    // fonts would be found.
    const auto key = std::make_tuple(name, size, style, charset);
    auto it = fonts_.find(key);
    if (it == fonts_.end())
      it = fonts_.emplace(key, TWordImportModel::selfont(name, zoom_, size, dpi_, style, charset, false)).first;
    gdi::SelectObject(&canvas_, it->second);
  }
  // A negative measure is turned into 0, so a caller adding up widths does not move backwards.
  double TextWidth(std::u16string_view text) override { return std::max(0, canvas_.TextWidth(text)); }
  double TextHeight(std::u16string_view text) override {
    gdi::SIZE size;
    // A failed measurement counts as height 0.
    return gdi::GetTextExtentPoint32W(&canvas_, text, &size) ? size.cy : 0;
  }
  void Text(double x, double y, std::u16string_view text, TColor32 color) override {
    canvas_.SetTextColor(color);
    // A transparent background keeps the fills and pictures already painted beneath the text.
    canvas_.SetBkMode(gdi::TRANSPARENT);
    // Floor rounds down on both sides of zero: -0.5 becomes -1, where the cast alone would give 0
    // and shift text beyond the left or top edge by a pixel.
    canvas_.TextOutW(static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)), text);
  }
  void Picture(int32_t x, int32_t y, int32_t w, int32_t h, const dib& picture) override {
    const QImage image = DibImage(picture);
    // A picture that gives no image, or a box without area, is skipped.
    if (!image.isNull() && w > 0 && h > 0) canvas_.StretchDraw(x, y, w, h, image);
  }
  void ClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    // Reversed corners give a size of 0 instead of a negative one.
    const QRegion region(QRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)));
    canvas_.SelectClipRgn(&region);
  }
  void ClipOff() override { canvas_.SelectClipRgn(nullptr); }

 private:
  gdi::TCanvas& canvas_;
  int32_t zoom_, dpi_;
  std::map<std::tuple<std::u16string, double, uint8_t, uint8_t>, gdi::HFONT> fonts_;
};

// The column's page size in pixels at dpi and zoom.
void ScreenPageSize(const TWordLayout& layout, int32_t dpi, int32_t zoom, int32_t& PW, int32_t& PH) {
  // Keeps a missing printer resolution of 0 from becoming a division by zero.
  const int32_t pdpi = std::max(1, layout.printerdpi);
  // Printer pixels are turned into screen pixels and the fraction is cut off: 4960 pixels at 600
  // dpi are 793.6 at 96 dpi, so 793 at zoom 100 and 396 at zoom 50.
  PW = static_cast<int32_t>(static_cast<double>(layout.printerpagewidth) * dpi / pdpi * zoom / 100);
  PH = static_cast<int32_t>(static_cast<double>(layout.printerpageheight) * dpi / pdpi * zoom / 100);
}

// Page `page` on the grey ground with its frame and shadow, the page's corner at (L, T).
void ComposeImportPage(TWordLayout& layout, QImage& bit, int32_t L, int32_t T, int32_t PW, int32_t PH, int32_t dpi,
                       int32_t zoom, int32_t page, bool& relayout) {
  // The margin of 20 pixels right and below holds the frame, the shadow and some ground: L = 16
  // and PW = 793 give a bitmap 829 wide.
  const int32_t BW = L + PW + 20, BH = T + PH + 20;
  // The bitmap is kept while its size stays the same, so several pages can share it. The fills
  // below cover its whole area, so nothing of the page before shows through.
  if (bit.width() != BW || bit.height() != BH) bit = NewSurfaceImage(BW, BH, QImage::Format_RGB32);
  // If no bitmap could be made it stays null, and the callers test for that.
  if (bit.isNull()) return;
  gdi::TCanvas canvas(&bit);
  canvas.SetLogPixels(dpi);
  canvas.FillRect(0, 0, L, BH, kGray);
  canvas.FillRect(L + PW + 2, 0, BW, BH, kGray);
  canvas.FillRect(0, 0, BW, T, kGray);
  canvas.FillRect(0, T + PH + 2, BW, BH, kGray);
  // The white area, like the frame around it, is two pixels wider and higher than the page itself.
  canvas.FillRect(L, T, L + PW + 2, T + PH + 2, 0xFFFFFF);
  canvas.SetPen(0, 1);
  canvas.SetBrushClear();
  canvas.Rectangle(L, T, L + PW + 2, T + PH + 2);
  // The shadow is two black strips, two pixels thick, right of and below the frame; starting two
  // pixels in makes it look cast to the lower right.
  canvas.FillRect(L + PW + 2, T + 2, L + PW + 4, T + PH + 4, 0);
  canvas.FillRect(L + 2, T + PH + 2, L + PW + 4, T + PH + 4, 0);
  TImportPageGeometry g;
  g.screen = true;
  // Millimetres per pixel, and in the next line pixels per point. At 96 dpi and zoom 200 a point
  // takes 96 / 72 * 2, about 2.67 pixels; doubling the zoom halves the millimetres per pixel.
  g.m = kImportMmPerInch / dpi / zoom * 100;
  g.p = dpi / 72.0 * zoom / 100;
  g.L = L;
  g.T = T;
  g.PW = PW;
  g.PH = PH;
  g.dpi = dpi;
  g.zoom = zoom;
  g.pagecount = layout.GetAnzPages();
  TScreenImportTarget target(canvas, zoom, dpi);
  // The relayout flag is passed on from the caller, who sets it to false beforehand and decides
  // afterwards what a true value means.
  layout.PaintImportPage(target, g, page, relayout);
  // The painter lets go of the bitmap before the caller saves or draws it.
  canvas.ReleasePainter();
}

}  // namespace

// Saves the pages at zoom 100 as numbered PNG files, going through one shared bitmap. It stops
// with false at the first page that cannot be composed or saved, and the files written before that
// remain. A layout without pages gives true.
bool RenderImportPages(TWordLayout& layout, const std::string& dir, int dpi) {
  // The page geometry divides by dpi, so 0 has to be turned away here.
  if (dpi <= 0) return false;
  QDir().mkpath(QString::fromStdString(dir));
  int32_t PW = 0, PH = 0;
  ScreenPageSize(layout, dpi, 100, PW, PH);
  const int32_t pages = layout.GetAnzPages();
  QImage bit;
  for (int32_t i = 0; i < pages; ++i) {
    // A relayout asked for during painting is not carried out here; the page is saved as it was
    // painted.
    bool relayout = false;
    ComposeImportPage(layout, bit, 16, 16, PW, PH, dpi, 100, i, relayout);
    // Pages count from 0 and file names from 1: page 0 goes to page-1.png.
    if (bit.isNull() || !bit.save(QString::fromStdString(dir) + QStringLiteral("/page-%1.png").arg(i + 1))) return false;
  }
  return true;
}

// ---- Page view ----

TImportPageView::TImportPageView(TWordToPDFForm& form, QWidget* parent) : QAbstractScrollArea(parent), form_(form) {
  viewport()->setObjectName(QStringLiteral("PaintBox1"));
  // Without tracking, move events arrive only while a mouse button is held, which is when a drag
  // can be going on.
  viewport()->setMouseTracking(false);
}

// The scroll area hands the viewport's paint event to this method, so the form may open a QPainter
// on the viewport during this call and not at other times.
void TImportPageView::paintEvent(QPaintEvent*) { form_.PaintBox1Paint(); }

void TImportPageView::mousePressEvent(QMouseEvent* event) {
  // The drag's state lives in the form: the flag, and the last mouse position that the next move
  // is measured from.
  form_.ziehen = true;
  form_.ziehx = static_cast<int32_t>(event->position().x());
  form_.ziehy = static_cast<int32_t>(event->position().y());
}

void TImportPageView::mouseMoveEvent(QMouseEvent* event) {
  if (!form_.ziehen) return;
  // The sheet follows the mouse: the scroll position moves against the drag.
  const int32_t x = static_cast<int32_t>(event->position().x()), y = static_cast<int32_t>(event->position().y());
  // Pressed at 200 with the bar at 50, a move to 180 scrolls to 200 + 50 - 180 = 70. The clamp
  // stops the sheet at the ends of the bar.
  form_.nx = std::clamp(form_.ziehx + horizontalScrollBar()->value() - x, 0, std::max(0, horizontalScrollBar()->maximum()));
  form_.ny = std::clamp(form_.ziehy + verticalScrollBar()->value() - y, 0, std::max(0, verticalScrollBar()->maximum()));
  // The position is taken over after every move, so the next one adds just its own distance.
  // Measured from the press point, the same distance would be added again and again.
  form_.ziehx = x;
  form_.ziehy = y;
  horizontalScrollBar()->setValue(form_.nx);
  verticalScrollBar()->setValue(form_.ny);
}

void TImportPageView::mouseReleaseEvent(QMouseEvent*) { form_.ziehen = false; }

void TImportPageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The pages are centred by the viewport's size and the scroll ranges are set while painting, so
  // a new size needs the whole viewport painted again.
  viewport()->update();
}

TImportStatusPanel::TImportStatusPanel(TWordToPDFForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setMinimumHeight(18);
}

void TImportStatusPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  // At 25 percent a panel 200 wide gets 50 blue pixels, and the rest is painted in the button
  // colour.
  const int done = r.width() * std::clamp(form_.StatusPosition, 0, 100) / 100;
  p.fillRect(QRect(r.left(), r.top(), done, r.height()), QColor(0, 0, 128));
  p.fillRect(QRect(r.left() + done, r.top(), r.width() - done, r.height()), palette().button());
}

// ---- The window ----

TWordToPDFForm::TWordToPDFForm(QWidget* owner, const QString& settingsfolder, const QString& programfolder)
    : QDialog(owner) {
  setObjectName(QStringLiteral("WordToPDFForm"));
  setWindowTitle(QStringLiteral("Quorvel Verbafold 1.1"));
  // FormCreate.
  progpath = programfolder;
  // File names are appended directly to these paths, so they have to end in a slash. An empty path
  // stays empty instead of becoming the root folder; for the settings path, empty means that
  // favourites are neither read nor saved.
  if (!progpath.isEmpty() && !progpath.endsWith(QLatin1Char('/'))) progpath += QLatin1Char('/');
  settingspath = settingsfolder;
  if (!settingspath.isEmpty() && !settingspath.endsWith(QLatin1Char('/'))) settingspath += QLatin1Char('/');
  filename.clear();

  auto* layout = new QVBoxLayout(this);
  PageControl2 = new QTabWidget(this);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  layout->addWidget(PageControl2, 1);

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* l2 = new QVBoxLayout(TabSheet2);
  RxLabel1 = new QLabel(QStringLiteral("Select word file - double click on the file you want to convert"), TabSheet2);
  RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
  l2->addWidget(RxLabel1);
  Splitter1 = new QSplitter(Qt::Horizontal, TabSheet2);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  ShellBrowser1 = new QFileSystemModel(this);
  ShellBrowser1->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  ShellBrowser1->setRootPath(QDir::rootPath());
  JamShellTree1 = new QTreeView(Splitter1);
  JamShellTree1->setObjectName(QStringLiteral("JamShellTree1"));
  JamShellTree1->setModel(ShellBrowser1);
  // Column 0 holds the name; size, type and date are hidden in the folder tree.
  for (int c = 1; c < ShellBrowser1->columnCount(); ++c) JamShellTree1->hideColumn(c);
  JamShellTree1->header()->hide();
  FileSystem2 = new QFileSystemModel(this);
  FileSystem2->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  FileSystem2->setNameFilters({QStringLiteral("*.doc")});
  // Files that do not match the filter are hidden instead of shown greyed. Folders stay visible,
  // since AllDirs lists them whatever the name filter says.
  FileSystem2->setNameFilterDisables(false);
  FileSystem2->setReadOnly(false);
  JamShellList1 = new TShellFileList(Splitter1);
  JamShellList1->setObjectName(QStringLiteral("JamShellList1"));
  JamShellList1->setModel(FileSystem2);
  // Renaming starts with the platform's edit key alone, which leaves the double click free for
  // opening. It also needs the model to be writable, as set above.
  JamShellList1->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // The list's key presses pass through eventFilter first, which lets Enter act like a double
  // click.
  JamShellList1->installEventFilter(this);
  l2->addWidget(Splitter1, 1);
  RxLabel3 = new QLabel(QStringLiteral("Favorite folders:"), TabSheet2);
  RxLabel3->setObjectName(QStringLiteral("RxLabel3"));
  l2->addWidget(RxLabel3);
  PrefListBox = new QListWidget(TabSheet2);
  PrefListBox->setObjectName(QStringLiteral("PrefListBox"));
  PrefListBox->installEventFilter(this);
  l2->addWidget(PrefListBox);
  PageControl2->addTab(TabSheet2, QStringLiteral("Select word file"));

  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  auto* l3 = new QVBoxLayout(TabSheet3);
  RxLabel2 = new QLabel(QStringLiteral("Create PDF file - check content and click on \"Go!\""), TabSheet3);
  RxLabel2->setObjectName(QStringLiteral("RxLabel2"));
  l3->addWidget(RxLabel2);
  ScrollBox1 = new TImportPageView(*this, TabSheet3);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  // The paint box is the viewport, so its size is that of the visible part and not of the whole
  // column of pages. DrawPages shifts the pages by the scroll position itself.
  PaintBox1 = ScrollBox1->viewport();
  l3->addWidget(ScrollBox1, 1);
  auto* row = new QHBoxLayout;
  Label2 = new QLabel(QStringLiteral("Destination file:"), TabSheet3);
  Label2->setObjectName(QStringLiteral("Label2"));
  FilenameEdit2 = new QLineEdit(TabSheet3);
  FilenameEdit2->setObjectName(QStringLiteral("FilenameEdit2"));
  FilenameButton = new QToolButton(TabSheet3);
  FilenameButton->setText(QStringLiteral("..."));
  GoBtn = new QPushButton(QStringLiteral("Convert"), TabSheet3);
  GoBtn->setObjectName(QStringLiteral("GoBtn"));
  // Push buttons in a dialog are auto-default buttons, so Enter in the file name box could
  // otherwise start the conversion.
  GoBtn->setAutoDefault(false);
  row->addWidget(Label2);
  row->addWidget(FilenameEdit2, 1);
  row->addWidget(FilenameButton);
  row->addWidget(GoBtn);
  l3->addLayout(row);
  PageControl2->addTab(TabSheet3, QStringLiteral("Create PDF file"));

  StatusBar1 = new QWidget(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  auto* sl = new QHBoxLayout(StatusBar1);
  sl->setContentsMargins(0, 0, 0, 0);
  StatusPanel = new TImportStatusPanel(*this, StatusBar1);
  sl->addWidget(StatusPanel);
  layout->addWidget(StatusBar1);

  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  // One shot per start: a tick repaints once and does not repeat until RestartTimer2 is called
  // again.
  Timer2->setSingleShot(true);
  Timer2->setInterval(1);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  connect(GoBtn, &QPushButton::clicked, this, [this] { GoBtnClick(); });
  connect(JamShellList1, &QListView::doubleClicked, this, [this] { JamShellList1DblClick(); });
  connect(PrefListBox, &QListWidget::itemDoubleClicked, this, [this] { PrefListBoxDblClick(); });
  // The tree steers the list. The two views have separate models, so the folder is passed on as a
  // path and looked up again; an index of one model means nothing in the other.
  connect(JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    const QString path = ShellBrowser1->filePath(index);
    JamShellList1->setRootIndex(FileSystem2->setRootPath(path));
  });
  connect(FilenameButton, &QToolButton::clicked, this, [this] {
    QFileDialog dialog(this, QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*.*)")});
    dialog.selectFile(FilenameEdit2->text());
    if (ShowModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      FilenameEdit2->setText(dialog.selectedFiles().first());
  });
  resize(800, 600);

  zoom = 100;
  carethoch = 14;
  // The model's constructor made the A4 page, the body area and the header and footer areas.
  CompleteRefresh();
}

TWordToPDFForm::~TWordToPDFForm() = default;

int32_t TWordToPDFForm::ScreenDpi() const { return TWordLayout::ScreenDpi(); }

void TWordToPDFForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event comes whenever the window appears again; the flag keeps the start folder from
  // being set a second time.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TWordToPDFForm::FormShow() {
  // Folders that no longer exist are taken off the top of the list until an existing one comes
  // first, which becomes the start folder; gone folders further down stay. The stored file is not
  // touched here. With no favourite left, the program folder is used.
  OpenFavoriteFolders();
  while (PrefListBox->count() > 0 && !QFileInfo(PrefListBox->item(0)->text()).isDir()) delete PrefListBox->takeItem(0);
  SelectFolder(PrefListBox->count() > 0 ? PrefListBox->item(0)->text() : progpath);
}

void TWordToPDFForm::SelectFolder(const QString& folder) {
  const QModelIndex index = ShellBrowser1->index(folder);
  if (index.isValid()) {
    // A change of the current folder already sets the list through the signal.
    JamShellTree1->setCurrentIndex(index);
    JamShellTree1->scrollTo(index);
  }
  // Set once more directly, because no signal comes when the folder is already current in the tree
  // or the tree does not know it.
  JamShellList1->setRootIndex(FileSystem2->setRootPath(folder));
}

void TWordToPDFForm::OpenFavoriteFolders() {
  PrefListBox->clear();
  if (settingspath.isEmpty()) return;
  for (const std::string& line : ReadListFile(std::filesystem::path((settingspath + QStringLiteral("folders.dat")).toStdString())))
    PrefListBox->addItem(QString::fromStdString(line));
}

void TWordToPDFForm::AddToPrefFolders(const QString& s) {
  // A folder already listed is taken out first and put in at the top: A, B, C becomes C, A, B when
  // C is used again, with no double entry.
  for (int i = 0; i < PrefListBox->count(); ++i)
    if (PrefListBox->item(i)->text() == s) {
      delete PrefListBox->takeItem(i);
      break;
    }
  PrefListBox->insertItem(0, s);
  if (settingspath.isEmpty()) return;
  std::vector<std::string> entries;
  for (int i = 0; i < PrefListBox->count(); ++i) entries.push_back(PrefListBox->item(i)->text().toStdString());
  // The list goes to an output that takes effect at Commit. If it cannot be opened, the new order
  // lasts only as long as the window.
  TAtomicOutput out;
  if (!out.Open(std::filesystem::path((settingspath + QStringLiteral("folders.dat")).toStdString()))) return;
  out.Write(FormatListFile(entries));
  out.Commit();
}

void TWordToPDFForm::PrefListBoxDblClick() {
  const int index = PrefListBox->currentRow();
  if (index >= 0 && index < PrefListBox->count()) SelectFolder(PrefListBox->item(index)->text());
}

void TWordToPDFForm::JamShellList1DblClick() {
  const QModelIndex index = JamShellList1->currentIndex();
  if (!index.isValid()) return;
  // A folder is opened in the list; a file is read for conversion, and its folder moves to the top
  // of the favourites.
  if (FileSystem2->isDir(index)) {
    SelectFolder(FileSystem2->filePath(index));
    return;
  }
  QString folder = QFileInfo(FileSystem2->filePath(index)).absolutePath();
  // AddToPrefFolders compares plain text, so the folder is written with its final slash to match
  // the entry made the last time.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  AddToPrefFolders(folder);
  openfilenow(FileSystem2->filePath(index));
}

bool TWordToPDFForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // While a name is being edited, Enter belongs to the editor and must not open the file.
    if (watched == JamShellList1 && enter && !JamShellList1->Editing()) {
      JamShellList1DblClick();
      return true;
    }
    // Unlike in the file list, the key is not swallowed here and still goes on to the base class.
    if (watched == PrefListBox && enter) PrefListBoxDblClick();
  }
  return QDialog::eventFilter(watched, event);
}

void TWordToPDFForm::keyPressEvent(QKeyEvent* event) {
  // During reading or writing, Escape just sets the flag. Passed on to QDialog, it would close the
  // window in the middle of the work.
  if (event->key() == Qt::Key_Escape && busy) {
    escapepressed = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

void TWordToPDFForm::openfilenow(const QString& fname) {
  const int slash = fname.lastIndexOf(QLatin1Char('/'));
  const int dot = fname.lastIndexOf(QLatin1Char('.'));
  // A dot counts as the start of an extension only after the last slash: /a.b/letter.doc gives
  // /a.b/letter.pdf, and /a.b/letter gives the same instead of /a.pdf.
  const QString destination = (dot > slash ? fname.left(dot) : fname) + QStringLiteral(".pdf");
  FilenameEdit2->setText(destination);
  // A second document replaces the first instead of merging into its lines.
  ResetModel();
  // While busy is set, Escape means stop and not close. The flag is cleared on both sides, so a
  // key press does not carry over from one job to the next.
  busy = true;
  escapepressed = false;
  OpenWordFile(std::filesystem::path(fname.toStdU16String()));
  busy = false;
  escapepressed = false;
  // A new document starts with the full number of relayout rounds.
  relayoutrounds = 0;
  CompleteRefresh();
  PageControl2->setCurrentIndex(1);
}

void TWordToPDFForm::GoBtnClick() {
  const QString destination = FilenameEdit2->text();
  if (destination.isEmpty()) {
    std::u16string text = u"You have to choose a destination file first!";
    TranslateTextNo(text, 138);
    vellumor::ShowInfoMessage(QString::fromStdU16String(text));
    return;
  }
  // The first painting normally converts the table widths. If Convert comes before it, this has to
  // happen here, or the PDF would be written from the unconverted widths. Clearing the flag keeps
  // the painting from converting them twice.
  if (needRefreshTableWidths) {
    RefreshTableWidths();
    needRefreshTableWidths = false;
    CompleteRefresh();
  }
  busy = true;
  escapepressed = false;
  const bool written = SavePDFFile(std::filesystem::path(destination.toStdU16String()));
  busy = false;
  escapepressed = false;
  // A file that was not written keeps the window open.
  if (written) accept();
}

void TWordToPDFForm::Timer2Timer() {
  Timer2->stop();
  PaintBox1->update();
  ScrollCursorinView();
}

void TWordToPDFForm::RestartTimer2() {
  if (!Timer2) return;
  // Starting the delay afresh lets several requests before the tick end in a single repaint.
  Timer2->stop();
  Timer2->start();
}

void TWordToPDFForm::SetProStatus(int32_t percent) {
  StatusPosition = std::clamp(percent, 0, 100);
  // Painted at once with repaint, since update would wait for the event loop, which a running
  // conversion holds up.
  if (StatusPanel) StatusPanel->repaint();
}

// Lets waiting events through during long work; this is how an Escape press can reach
// keyPressEvent while busy is set.
void TWordToPDFForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TWordToPDFForm::ShowErrorMessage(std::u16string_view text) {
  TWordLayout::ShowErrorMessage(text);
  // The namespace has to be named: inside the class the bare name means this method.
  vellumor::ShowErrorMessage(QString::fromStdU16String(std::u16string(text)));
}

void TWordToPDFForm::ShowInfoMessage(std::u16string_view text) {
  TWordLayout::ShowInfoMessage(text);
  vellumor::ShowInfoMessage(QString::fromStdU16String(std::u16string(text)));
}

void TWordToPDFForm::ColumnGeometry(int32_t& L, int32_t& T, int32_t& PW, int32_t& PH, int64_t& width,
                                    int64_t& height) const {
  ScreenPageSize(*this, ScreenDpi(), zoom, PW, PH);
  L = 16;
  T = 16;
  // Counted in 64 bits, since page height times page count can go beyond 32 bits in a long
  // document.
  const int64_t pages = GetAnzPages();
  width = 16 + static_cast<int64_t>(PW) + 20;
  // Pages follow each other at a distance of PH + 21: three pages with PH = 1000 make 16 + 1000 +
  // 2 * 1021 + 20 = 3078.
  height = 16 + static_cast<int64_t>(PH) + static_cast<int64_t>(PH + 21) * (pages - 1) + 20;
  const int64_t A = ScrollBox1->viewport()->width();
  const int64_t B = ScrollBox1->viewport()->height();
  // A column narrower than the view is centred: a width of 829 in a view of 1000 moves L by (1001
  // - 829) / 2 = 86, from 16 to 102. The height below follows the same rule.
  if (width < A) {
    L += static_cast<int32_t>((A + 1 - width) / 2);
    width = A + 1;
  }
  if (height < B) {
    T += static_cast<int32_t>((B + 1 - height) / 2);
    height = B + 1;
  }
}

void TWordToPDFForm::PaintBox1Paint() {
  QPainter out(PaintBox1);
  DrawPages(out);
}

void TWordToPDFForm::DrawPages(QPainter& out) {
  if (needRefreshTableWidths) {
    // The first painting after a file was read only converts table widths; a layout and a new
    // painting follow.
    RefreshTableWidths();
    needRefreshTableWidths = false;
    CompleteRefresh();
    out.fillRect(PaintBox1->rect(), QColor(0x80, 0x80, 0x80));
    return;
  }
  int32_t L = 0, T = 0, PW = 0, PH = 0;
  int64_t width = 0, height = 0;
  // The ranges have to be set before the positions are read, because setRange pulls a bar's value
  // back into the new range. Otherwise a document that got shorter could be drawn from a position
  // past its end.
  ColumnGeometry(L, T, PW, PH, width, height);
  const int vieww = PaintBox1->width(), viewh = PaintBox1->height();
  ScrollBox1->horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<int64_t>(width - vieww, 0, INT32_MAX)));
  ScrollBox1->verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<int64_t>(height - viewh, 0, INT32_MAX)));
  ScrollBox1->horizontalScrollBar()->setPageStep(vieww);
  ScrollBox1->verticalScrollBar()->setPageStep(viewh);
  const int64_t sx = ScrollBox1->horizontalScrollBar()->value(), sy = ScrollBox1->verticalScrollBar()->value();
  out.fillRect(PaintBox1->rect(), QColor(0x80, 0x80, 0x80));
  // -1 stands for no nearest line found. It is reset before the pages are painted and tested after
  // them, so a result from an earlier painting cannot be taken for a new one.
  for (TFeld& feld : felder) feld.nearestdist = -1;
  const int32_t pages = GetAnzPages();
  const int32_t BH = T + PH + 20;
  bool relayout = false;
  const int32_t dpi = ScreenDpi();
  // The page of the current field is composed even when it is scrolled out of view, though it is
  // not drawn then. Without a valid field the value is -1, which matches no page.
  const int32_t cursorpage = cfeld >= 0 && cfeld < feldanz ? felder[static_cast<size_t>(cfeld)].page : -1;
  for (int32_t i = 0; i < pages; ++i) {
    const int64_t top = static_cast<int64_t>(PH + 21) * i;
    // Visible means that the page's bitmap, from top to top + BH, overlaps the strip from sy to sy
    // + viewh.
    const bool visible = top + BH > sy && top < sy + viewh;
    if (!visible && i != cursorpage) continue;
    ComposeImportPage(*this, bit, L, T, PW, PH, dpi, zoom, i, relayout);
    // Column positions become view positions by taking off the scroll values: a page at 1021 with
    // the bar at 500 is drawn at 521.
    if (visible && !bit.isNull()) out.drawImage(QPoint(static_cast<int>(-sx), static_cast<int>(top - sy)), bit);
  }
  if (relayout) {
    // A frame that keeps moving would repaint without end: a change gets a bounded number of rounds.
    if (relayoutrounds < kImportMaxRelayoutRounds) {
      ++relayoutrounds;
      // The lines are broken anew and the timer asks for the next painting, which comes back here
      // and checks again. Once the rounds are used up the page stays as painted, until a painting
      // without a relayout or a newly opened file resets the count.
      MakeSoftEnters();
      RestartTimer2();
    }
  } else {
    relayoutrounds = 0;
    // Anchors are set only after a painting that asked for no relayout, since line numbers found
    // in a layout about to change would not last.
    for (int32_t f = 0; f < feldanz; ++f) {
      TFeld& frame = felder[static_cast<size_t>(f)];
      // Fields of kind 2 or lower get no anchor, nor do those for which the painting found no
      // nearest line.
      if (frame.kind <= 2 || frame.nearestdist < 0) continue;
      const int32_t id = getFreeAnkerID();
      frame.ankerdx = frame.nearestdx;
      frame.ankerdy = frame.nearestdy;
      // The field and line found are checked against the present counts before they are used as
      // indexes. If they do not fit, the frame gets its new offsets but keeps its old anchor id.
      if (frame.nearestfeld >= 0 && frame.nearestfeld < feldanz &&
          frame.nearestzeile < felder[static_cast<size_t>(frame.nearestfeld)].anzzeilen) {
        TEinezeile& line = felder[static_cast<size_t>(frame.nearestfeld)].zeilen[static_cast<size_t>(frame.nearestzeile)];
        // A line carries one anchor id. A second frame at the same line takes over that id instead
        // of replacing it, which would cut off the first frame.
        if (line.Anker > 0) {
          frame.ankerid = line.Anker;
        } else {
          frame.ankerid = id;
          line.Anker = id;
        }
      }
    }
  }
}

}  // namespace vellumor
