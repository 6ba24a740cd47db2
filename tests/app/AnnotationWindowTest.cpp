// The annotation property window over a small form: what each control shows and writes, the
// deferred commit, deletion with pop-ups and emptied parents, Tab, links, pop-up creation, the
// selection of annotations and fields, clearing selections, and a changed form saved and read
// back by qpdf.
#include <gtest/gtest.h>

#include <QTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cmath>
#include <functional>
#include <map>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "core/Random.h"
#include "platform/ModalHook.h"
#include "platform/WebAddress.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Objects of the fixture: page 1 holds every record, page 2 one note; the radio group's field
// node (kRadio) is no widget and stands in the list after them.
enum : int {
  // These are PDF object numbers, so their order must match the order of the Add calls in Fixture.
  // The page builder has already made objects 1 to 4, which is why the notes start at 5. An object
  // inserted in the middle shifts the constants after it and also the hand-written "n 0 R"
  // references.
  kNote = 5, kPopup, kText, kCheck, kRadio, kRadioA, kRadioB, kChoice, kUri, kLaunch, kDest, kHighlight,
  kPush, kAppearance, kScript, kGoTo, kLonely, kOther
};

// Builds the two-page form as bytes, turning only page 1 by the given angle. The number in the
// comment behind each Add is the object's own number; the /Annots, /Kids, /Parent, /Popup and
// /Contents entries refer to objects by it.
std::string Fixture(int rotate) {
  minipdf::Document d = minipdf::Pages(2, "/AcroForm << /Fields [7 0 R 8 0 R 9 0 R 12 0 R 17 0 R] >>");
  // Inserting before the last ">>" puts the entries inside the page's dictionary, even if that
  // holds nested dictionaries. Objects 9 and 18 are left out of /Annots on purpose: 9 is the radio
  // group's field node and 18 the appearance stream that the buttons share.
  d.objects[2].insert(d.objects[2].rfind(">>"), " /Contents 23 0 R /Rotate " + std::to_string(rotate) +
                                                     " /Annots [5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 11 0 R 12 0 R 13 0 R "
                                                     "14 0 R 15 0 R 16 0 R 17 0 R 19 0 R 20 0 R 21 0 R] ");
  d.objects[3].insert(d.objects[3].rfind(">>"), " /Annots [22 0 R] ");
  // Both states point at the same stream, because these tests look at state names and flags and
  // not at the painted result. The on-state is called On for the first radio button, Two for the
  // second and Yes for the check box, so the kids of the group can be told apart.
  const std::string ap = "/AP << /N << /On 18 0 R /Off 18 0 R >> >> ";
  d.Add("<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /Contents (note) /Popup 6 0 R >>");  // 5
  d.Add("<< /Type /Annot /Subtype /Popup /Rect [200 600 300 700] /Parent 5 0 R >>");                 // 6
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) /Rect [50 650 250 670] >>");    // 7
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /Rect [50 620 70 640] "
        "/AP << /N << /Yes 18 0 R /Off 18 0 R >> >> >>");                                            // 8
  // 49152 is 0x8000 (radio) plus 0x4000 (no toggle to off). The field type, flags, name and value
  // stand only here, so the two kids have to take them from their parent.
  d.Add("<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [10 0 R 11 0 R] >>");                         // 9
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 9 0 R /AS /Off /Rect [50 590 70 610] " + ap + ">>");   // 10
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 9 0 R /AS /Off /Rect [80 590 100 610] " +
        std::string("/AP << /N << /Two 18 0 R /Off 18 0 R >> >> >>"));                             // 11
  // The third option is a pair: "cv" is the value stored in the field and "C shown" the text the
  // list displays. The field's value "b" is the second option, hence row 1 when the list is
  // filled.
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Ch /T (list) /V (b) /Opt [(a) (b) [(cv) (C shown)]] "
        "/Rect [50 540 250 580] >>");                                                                // 12
  d.Add("<< /Type /Annot /Subtype /Link /Rect [300 500 400 520] /A << /S /URI /URI (https://example.org/a) >> >>");
  d.Add("<< /Type /Annot /Subtype /Link /Rect [300 470 400 490] /A << /S /Launch /F (https://example.org/l) >> >>");
  d.Add("<< /Type /Annot /Subtype /Link /Rect [300 440 400 460] /Dest [4 0 R /XYZ 0 792 0] >>");     // 15
  d.Add("<< /Type /Annot /Subtype /Highlight /Rect [300 400 400 420] /C [1 1 0] "
        "/QuadPoints [300 420 400 420 300 400 400 400] >>");                                          // 16
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (push) /Rect [50 500 150 520] "
        "/MK << /CA (Push \\(me\\)) >> >>");                                                          // 17
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 m 20 20 l S"));      // 18
  d.Add("<< /Type /Annot /Subtype /Link /Rect [300 370 400 390] /A << /S /URI /URI (javascript:app.alert\\(1\\)) >> >>");
  d.Add("<< /Type /Annot /Subtype /Link /Rect [300 340 400 360] /A << /S /GoTo /D [4 0 R /Fit] >> >>");  // 20
  d.Add("<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /Contents (lonely) >>");               // 21
  d.Add("<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /Contents (other) >>");                // 22
  // This must remain the 23rd object, since page 1 names it as its /Contents. An annotation added
  // before it means changing that reference too.
  d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));                                                      // 23
  return d.Build();
}

// Gives back qpdf's exit status. A file qpdf only warns about does not return 0 either, so a test
// for 0 demands a check without warnings as well as without errors.
int Qpdf(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"qpdf"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::Run(argv).status;
}

// The main form over the fixture file, with message boxes, dialogs and web addresses caught so
// that a test runs without a user. Members are built in the order they are declared: the form must
// stand before w, because the constructor binds w to the global annotation window only once the
// form exists.
struct Window {
  testsupport::TempDir dir;
  std::vector<ModalRequest> messages;
  QMessageBox::StandardButton answer = QMessageBox::No;
  // Dialogs: the test sets their controls and says how they end.
  std::function<int(QDialog*)> dialog = [](QDialog*) { return static_cast<int>(QDialog::Rejected); };
  std::vector<QUrl> opened;
  TMainForm form;
  TAnnotationForm& w;

  Window() : w(*AnnotationForm) {
    // Dialogs go to the test's own function and are not recorded; message boxes are recorded in
    // order. A box gets the wanted answer only if it has that button, otherwise Ok. With the
    // answer Yes, a plain notice with just an Ok button still returns Ok.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) return dialog(r.dialog);
      messages.push_back(r);
      return (r.buttons & answer) ? answer : QMessageBox::Ok;
    });
    // Records the address and reports success, so following a link in a test never starts a
    // browser.
    SetWebAddressOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
  }
  // Both callbacks hold this object's address. They are taken out in the destructor's body, which
  // runs before the members are destroyed, so that no later box or link reaches a dead Window.
  ~Window() {
    SetWebAddressOpener({});
    SetModalResponder({});
  }

  // Returns false when the form cannot open the file, so callers wrap it in ASSERT_TRUE.
  // Afterwards page 1 is the page shown and the first entry of the page list has been fetched.
  bool Open(int rotate = 0) {
    testsupport::WriteBytes(dir / "form.pdf", Fixture(rotate));
    if (!form.openthePDFnow(dir / "form.pdf")) return false;
    form.pageed->setValue(1);
    form.pages.GetObject(0);
    return true;
  }
  // Takes the page number counted from 1, while the page list counts from 0.
  TDynaArray<TComment>& Coms(int page = 1) { return *form.pages[static_cast<uint32_t>(page - 1)].annots; }
  // The list index of the record of an object on page 1, -1 when it is gone.
  int32_t At(int obj, int page = 1) {
    TDynaArray<TComment>& coms = Coms(page);
    // A record counts only if comsetted says that its object number is filled in. The search is
    // repeated at each call because indices do not last: deletion shortens the list and the
    // field-order option moves a clicked record to its end.
    for (uint32_t i = 0; i < coms.Count(); ++i)
      if (coms[i].comsetted && coms[i].comobj == obj) return static_cast<int32_t>(i);
    return -1;
  }
  // Use this only for a record that still exists on page 1. For a missing one At returns -1, which
  // the cast turns into 4294967295, far outside the list. Tests for deletion therefore ask At
  // instead.
  TComment& Rec(int obj) { return Coms()[static_cast<uint32_t>(At(obj))]; }
  // Stands in for a click on a record. The coordinates lie far off the page, so the click cannot
  // hit the close box of a pop-up. With nocheck false a check box or radio button is also
  // switched, as by a real click; pass true where only the selection matters.
  void Select(int obj, Qt::KeyboardModifiers mods = Qt::NoModifier, bool nocheck = false) {
    // SelectComment is given a record's index but no page, so the page's entry is fetched directly
    // before the call. Keep the two lines together.
    form.pages.GetObject(0);
    form.SelectComment(At(obj), -1000000, -1000000, mods, nocheck);
  }
  // Counts the undo levels of page 1 only. Tests compare it before and after an edit, so an
  // absolute number means nothing here.
  int32_t Levels() { return form.pages[0].undolevels; }
};

}  // namespace

// The window is never shown in this test. A child of an unshown window is not visible in any case,
// so the test asks isHidden, which reports what was hidden explicitly.
TEST(AnnotationWindow, ShowsOnlyTheControlsThatFitTheRecord) {
  TAnnotationForm w;
  const std::vector<std::pair<const char*, QWidget*>> controls = {
      {"DontFill", w.DontFillBtn},   {"LineWid", w.LineWidEd},     {"IntColor", w.CommentIntColorBox},
      {"FontColor", w.FontColorBox}, {"FontSize", w.FontSizeEd},   {"List", w.AnnotListBox},
      {"Memo", w.KommentarMemo},     {"Font", w.ComFontBtn},       {"Caption", w.CaptionEd},
      {"EditList", w.EditListBtn},   {"BtnCaption", w.ButtonCaptionEd}, {"Multiline", w.MultilineCheck},
      {"Icon", w.IconBox},           {"Duplicate", w.DuplicateBtn}, {"Follow", w.FollowLink},
      {"Color", w.CommentColorBox}};
  // One row: the annotation kind, the button kind, whether the field is a choice, and the controls
  // expected. In this table the last two inputs vary only for kind 7. The names must be listed in
  // the order of the controls table above, because the lists are compared element by element.
  struct Case {
    int32_t kind, btn;
    bool choice;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1, 0, false, {"Memo", "Caption", "Icon", "Color"}},
      {2, 0, false, {"DontFill", "Memo", "Caption", "Color"}},
      {7, 0, false, {"DontFill", "LineWid", "IntColor", "FontColor", "FontSize", "Memo", "Font", "Caption", "Multiline", "Color"}},
      {7, 1, false, {"DontFill", "LineWid", "IntColor", "FontColor", "FontSize", "Caption", "Color"}},
      {7, 2, false, {"DontFill", "LineWid", "IntColor", "FontColor", "FontSize", "Caption", "BtnCaption", "Color"}},
      {7, 3, false, {"DontFill", "LineWid", "IntColor", "FontColor", "FontSize", "Duplicate", "Color"}},
      {7, 4, false, {"DontFill", "LineWid", "IntColor", "FontColor", "FontSize", "Duplicate", "Color"}},
      {7, 0, true, {"DontFill", "LineWid", "IntColor", "FontColor", "FontSize", "List", "Caption", "EditList", "Color"}},
      {8, 0, false, {"Follow"}},
      {10, 0, false, {"DontFill", "LineWid", "IntColor", "Memo", "Color"}},
      {16, 0, false, {"LineWid", "Memo", "Color"}},
      {17, 0, false, {"Memo"}},
  };
  // All rows use the same window, so each one also proves that the controls of the row before are
  // hidden again. After the choice field, for example, kind 8 must be left with Follow alone.
  for (const Case& c : cases) {
    w.ShowControlsFor(c.kind, c.btn, c.choice);
    std::vector<std::string> shown;
    for (const auto& [name, control] : controls)
      if (!control->isHidden()) shown.emplace_back(name);
    EXPECT_EQ(shown, c.shown) << "kind " << c.kind << " button " << c.btn << " choice " << c.choice;
  }
  // The multi-line box and the alignment list go together.
  w.ShowControlsFor(7, 0, false);
  EXPECT_FALSE(w.AlignBox->isHidden());
  w.ShowControlsFor(7, 1, false);
  EXPECT_TRUE(w.AlignBox->isHidden());
  EXPECT_TRUE(w.OpenUpCheck->isHidden()) << "never shown";
}

TEST(AnnotationWindow, SelectionFillsTheWindowAndLeavesTheDocumentUnchanged) {
  Window t;
  ASSERT_TRUE(t.Open());
  EXPECT_FALSE(t.form.modifieddocument);
  const int32_t levels = t.Levels();
  t.Select(kText);
  EXPECT_TRUE(t.w.isVisible());
  EXPECT_FALSE(t.form.modifieddocument) << "selecting changes nothing";
  EXPECT_EQ(t.w.KommentarMemo->toPlainText(), QStringLiteral("Ann"));
  EXPECT_EQ(t.w.CaptionEd->text(), QStringLiteral("name"));
  EXPECT_EQ(t.w.lastatvicecommentpage, 1);
  EXPECT_EQ(t.Levels(), levels) << "filling the window changed nothing";

  // The list shows display texts but is matched by stored values: three rows, the last one reading
  // "C shown" for the value "cv", and row 1 current because the field holds "b".
  t.Select(kChoice);
  ASSERT_EQ(t.w.AnnotListBox->count(), 3);
  EXPECT_EQ(t.w.AnnotListBox->item(2)->text(), QStringLiteral("C shown"));
  EXPECT_EQ(t.w.AnnotListBox->currentRow(), 1) << "the option whose value is the field's";
  EXPECT_FALSE(t.w.EditListBtn->isHidden());

  // A kid without a name of its own shows its field's.
  t.Select(kRadioA, Qt::NoModifier, true);
  EXPECT_EQ(t.w.CaptionEd->text(), QStringLiteral("pick"));
  EXPECT_TRUE(t.w.DuplicateBtn->isEnabled());
  EXPECT_FALSE(t.w.DuplicateBtn->isHidden()) << "a radio button can be duplicated";

  t.Select(kPush);
  EXPECT_EQ(t.w.ButtonCaptionEd->text(), QStringLiteral("Push (me)")) << "shown without its escapes";

  // The push button was selected in between, so the radio button has to be selected again before
  // duplicating. Passing true for nocheck leaves its state alone.
  t.Select(kRadioA, Qt::NoModifier, true);
  const uint32_t before = t.form.pages[0].annots->Count();
  t.w.DuplicateBtn->click();
  EXPECT_EQ(t.form.pages[0].annots->Count(), before + 1) << "the button runs the duplicate command";
}

// Typing goes into the memo only and starts a 300 ms single-shot timer; the record is written when
// the timer's handler runs or when another record is selected. The tests call the handler directly
// instead of waiting.
TEST(AnnotationWindow, TypedValueIsCommittedOnceByTheTimerOrTheNextSelection) {
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kText);
  const int32_t levels = t.Levels();
  t.w.KommentarMemo->setPlainText(QStringLiteral("Bea"));
  // The second text replaces the first before the commit, so the record goes straight from "Ann"
  // to the final text, and a single undo level covers both changes.
  t.w.KommentarMemo->setPlainText(QStringLiteral("Bea\nCy"));
  EXPECT_EQ(t.Rec(kText).text, u"Ann") << "nothing is written while typing";
  EXPECT_TRUE(t.form.Timer1->isActive());
  EXPECT_TRUE(t.form.Timer1->isSingleShot());
  EXPECT_EQ(t.form.Timer1->interval(), 300);
  EXPECT_TRUE(t.w.needtocalcformfields) << "the field scripts run after the commit";
  Timer1Timer(t.form);
  EXPECT_FALSE(t.form.Timer1->isActive());
  EXPECT_EQ(t.Rec(kText).text, u"Bea\r\nCy") << "line breaks kept as CR LF";
  EXPECT_TRUE(t.Rec(kText).comchanged);
  EXPECT_EQ(t.Levels(), levels + 1) << "one undo level for the whole typing";

  // A pending edit reaches its own record when another is selected.
  t.w.KommentarMemo->setPlainText(QStringLiteral("Dee"));
  // The pending text must be written before the selection moves on. Otherwise "Dee" would be lost
  // or end up in the note, whose own text is checked for that reason.
  t.Select(kNote);
  EXPECT_EQ(t.Rec(kText).text, u"Dee");
  EXPECT_EQ(t.Rec(kNote).text, u"note");
  EXPECT_FALSE(t.form.Timer1->isActive());

  // The caption edit renames the field; the date is the commit's.
  t.Select(kText);
  t.w.CaptionEd->setText(QStringLiteral("renamed"));
  Timer1Timer(t.form);
  EXPECT_EQ(t.Rec(kText).caption, u"renamed");
}

// In both groups the record has its new value as soon as the control changes, unlike typed text.
// The difference lies in the undo level: the immediate handlers add theirs at once, the others
// leave the timer running and add it at the commit.
TEST(AnnotationWindow, HandlersWriteTheRecordAtOnceOrThroughTheTimer) {
  struct Case {
    const char* name;
    int obj;
    std::function<void(TAnnotationForm&)> act;
    std::function<bool(const TComment&)> written;
    bool immediate;
  };
  // Colours in a record carry red in the lowest byte and blue in the highest: QColor(0, 0, 255) is
  // stored as 0xFF0000 and QColor(255, 0, 0) as 0xFF. An interior colour goes to bgcolor for a
  // field but to icolor for a note.
  const Case cases[] = {
      {"line width", kText, [](TAnnotationForm& w) { w.LineWidEd->setValue(3); },
       [](const TComment& c) { return c.lw == 3 && c.bspresent && c.comchanged; }, true},
      {"alignment", kText, [](TAnnotationForm& w) { w.AlignBox->setCurrentIndex(2); },
       [](const TComment& c) { return c.quadding == 2 && c.comchanged; }, true},
      {"multi line", kText, [](TAnnotationForm& w) { w.MultilineCheck->setChecked(true); },
       [](const TComment& c) { return (c.ffflags & 0x1000) && c.comchanged; }, true},
      {"background", kText, [](TAnnotationForm& w) { w.CommentIntColorBox->SetSelected(QColor(0, 0, 255)); },
       [](const TComment& c) { return c.bgcolor == 0xFF0000 && c.bgcolorsetted && c.comchanged; }, true},
      {"interior", kNote, [](TAnnotationForm& w) { w.CommentIntColorBox->SetSelected(QColor(255, 0, 0)); },
       [](const TComment& c) { return c.icolor == 0xFF && c.icolorpresent; }, true},
      {"don't fill", kText,
       [](TAnnotationForm& w) {
         // A background is chosen first so that the button has something to clear. That makes two
         // edits in one case, which is why the check below asks for at least one new level and not
         // exactly one.
         w.CommentIntColorBox->SetSelected(QColor(0, 0, 255));
         w.DontFillBtn->click();
       },
       [](const TComment& c) { return !c.bgcolorsetted && !c.icolorpresent; }, true},
      {"font colour", kText, [](TAnnotationForm& w) { w.FontColorBox->SetSelected(QColor(0, 128, 0)); },
       [](const TComment& c) { return c.textcolor == 0x008000 && c.comchanged; }, false},
      {"icon", kNote, [](TAnnotationForm& w) { w.IconBox->setCurrentIndex(4); },
       [](const TComment& c) { return c.name == 4; }, false},
  };
  // Each case gets a form of its own, so undo levels, the modified flag and the timer start fresh.
  for (const Case& c : cases) {
    Window t;
    ASSERT_TRUE(t.Open());
    t.Select(c.obj);
    const int32_t levels = t.Levels();
    c.act(t.w);
    EXPECT_TRUE(c.written(t.Rec(c.obj))) << c.name;
    EXPECT_TRUE(t.form.modifieddocument) << c.name;
    EXPECT_EQ(t.form.Timer1->isActive(), !c.immediate) << c.name;
    EXPECT_GE(t.Levels(), levels + (c.immediate ? 1 : 0)) << c.name;
    if (!c.immediate) {
      EXPECT_EQ(t.Levels(), levels) << c.name;
      Timer1Timer(t.form);
      EXPECT_EQ(t.Levels(), levels + 1) << c.name;
    }
  }
}

TEST(AnnotationWindow, LineColourRules) {
  Window t;
  ASSERT_TRUE(t.Open());
  const uint32_t defaultcolor = t.form.defaultcommentcolor;
  t.Select(kText);
  // A width of 0 clears bspresent. This sets up the next step, where choosing a border colour has
  // to raise the width to 1 again; with a width already above 0 that rule would not be seen.
  t.w.LineWidEd->setValue(0);
  EXPECT_FALSE(t.Rec(kText).bspresent);
  t.w.CommentColorBox->SetSelected(QColor(255, 0, 0));
  EXPECT_EQ(t.Rec(kText).bccolor, 0xFFu);
  EXPECT_TRUE(t.Rec(kText).bccolorsetted);
  EXPECT_EQ(t.w.LineWidEd->value(), 1) << "a border colour needs a width";
  EXPECT_EQ(t.Rec(kText).lw, 1);
  EXPECT_EQ(t.form.defaultcommentcolor, defaultcolor) << "a widget changes no default";

  t.Select(kHighlight);
  t.w.CommentColorBox->SetSelected(QColor(0, 255, 0));
  EXPECT_EQ(t.form.defaultcommentcolor5, 0x00FF00u) << "the next highlight takes it";

  t.Select(kNote);
  // White is treated in two ways: the note loses its colour, yet the default for later comments
  // does become white.
  t.w.CommentColorBox->SetSelected(QColor(255, 255, 255));
  EXPECT_FALSE(t.Rec(kNote).colorpresent) << "white is no colour";
  EXPECT_EQ(t.form.defaultcommentcolor, 0xFFFFFFu);
}

TEST(AnnotationWindow, PushButtonCaptionIsStoredEscaped) {
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kPush);
  t.w.ButtonCaptionEd->setText(QStringLiteral("a(b)\\"));
  Timer1Timer(t.form);
  EXPECT_EQ(t.Rec(kPush).ca, u"a\\(b\\)\\\\");
  EXPECT_TRUE(t.Rec(kPush).comchanged) << "a push button is rebuilt at every commit";
  t.Select(kText);
  t.Select(kPush);
  EXPECT_EQ(t.w.ButtonCaptionEd->text(), QStringLiteral("a(b)\\"));
}

TEST(AnnotationWindow, PopupIsCreatedBesideTheNoteAsThePageTurns) {
  // The lonely note's rectangle: x2 = 120 / 72 inches, y1 = (792 - 120) / 72 from the top.
  const float x2 = 120.0f / 72, y1 = 672.0f / 72;
  struct Case {
    int rotate;
    float dx, dy;  // where the 2-inch box lies, shifted from the unturned place
  };
  // With y counted down from the top, the unturned box starts at x = 1.667 + 0.6 = 2.267 and y =
  // 9.333 - 0.5 = 8.833 inches. At 90 degrees y falls by the box's 2 inches to 6.833, at 180 both
  // values fall, and at 270 only x falls, to 0.267.
  for (const Case& c : {Case{0, 0, 0}, Case{90, 0, -2}, Case{180, -2, -2}, Case{270, -2, 0}}) {
    Window t;
    ASSERT_TRUE(t.Open(c.rotate));
    t.Select(kLonely);
    const uint32_t dels = t.form.dels.Count();  // the appearance streams read
    const int32_t count = static_cast<int32_t>(t.Coms().Count());
    // The check box is never shown to the user, but setting it still runs its handler, which
    // creates the pop-up and opens it.
    t.w.OpenUpCheck->setChecked(true);
    ASSERT_EQ(static_cast<int32_t>(t.Coms().Count()), count + 1) << c.rotate;
    const TComment& popup = t.Coms()[static_cast<uint32_t>(count)];
    const TComment& note = t.Rec(kLonely);
    EXPECT_EQ(popup.kind, 17);
    EXPECT_NEAR(popup.x1, x2 + 0.6f + c.dx, 1e-4) << c.rotate;
    EXPECT_NEAR(popup.y1, y1 - 0.5f + c.dy, 1e-4) << c.rotate;
    EXPECT_NEAR(popup.x2 - popup.x1, 2, 1e-4);
    EXPECT_NEAR(popup.y2 - popup.y1, 2, 1e-4);
    EXPECT_TRUE(popup.openit && popup.parentsetted && popup.parentflex);
    // A pop-up made in the program has no object number, so the two records are joined by their
    // flex numbers: linkflex of the pop-up names the note, popflex of the note names the pop-up.
    // The two numbers must differ, or each record would point at itself.
    EXPECT_EQ(popup.linkflex, note.flex);
    EXPECT_NE(popup.flex, note.flex);
    EXPECT_TRUE(note.popupsetted && note.popupflex);
    EXPECT_EQ(note.popflex, popup.flex);

    // Deleting the note takes its pop-up; only the note came from the file.
    t.w.DelComBtnClick();
    EXPECT_EQ(t.At(kLonely), -1);
    EXPECT_EQ(static_cast<int32_t>(t.Coms().Count()), count - 1);
    ASSERT_EQ(t.form.dels.Count(), dels + 1);
    EXPECT_EQ(t.form.dels[dels].obj, kLonely);
  }
}

// Each case names what is selected and which objects must go. A note takes its pop-up along but
// not the other way round, and the radio group's field node goes only when its last kid does.
TEST(AnnotationWindow, DeletingTakesPopupsAndEmptiedParents) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    std::vector<int> gone;
  };
  const Case cases[] = {
      {"note with pop-up", {kNote}, {kNote, kPopup}},
      {"last radio kids", {kRadioA, kRadioB}, {kRadioA, kRadioB, kRadio}},
      {"one radio kid", {kRadioB}, {kRadioB}},
      {"text field", {kText}, {kText}},
      {"pop-up alone", {kPopup}, {kPopup}},
  };
  for (const Case& c : cases) {
    Window t;
    ASSERT_TRUE(t.Open());
    const uint32_t count = t.Coms().Count();
    const uint32_t before = t.form.dels.Count();  // the appearance streams read
    // Control adds to the selection instead of replacing it. No button may be switched here, since
    // that would change the document; the undo levels and the modified flag are taken after this
    // loop so that they measure the deletion alone.
    for (int obj : c.selected) t.Select(obj, Qt::ControlModifier, true);
    const int32_t levels = t.Levels();
    t.form.modifieddocument = false;
    t.w.DelComBtnClick();
    EXPECT_EQ(t.Coms().Count(), count - c.gone.size()) << c.name;
    std::vector<int> dels;
    for (uint32_t i = before; i < t.form.dels.Count(); ++i) dels.push_back(t.form.dels[i].obj);
    // Both lists are sorted because only the set of deleted objects matters, not the order in
    // which they are recorded.
    std::sort(dels.begin(), dels.end());
    std::vector<int> gone = c.gone;
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(dels, gone) << c.name;
    for (int obj : c.gone) EXPECT_EQ(t.At(obj), -1) << c.name << " " << obj;
    EXPECT_FALSE(t.w.isVisible()) << c.name;
    EXPECT_EQ(t.w.lastatvicecommentpage, -1);
    EXPECT_EQ(t.Levels(), levels + 1) << c.name;
    EXPECT_TRUE(t.form.modifieddocument);
  }
  // The remaining kid is still the parent's one kid.
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kRadioB, Qt::NoModifier, true);
  EXPECT_TRUE(t.form.keyeditKeyDown(Qt::Key_Delete, Qt::NoModifier)) << "Delete in the page view";
  ASSERT_NE(t.At(kRadio), -1);
  ASSERT_EQ(t.Rec(kRadio).ckids->Count(), 1u);
  EXPECT_EQ((*t.Rec(kRadio).ckids)[0].obj, kRadioA);
  EXPECT_FALSE(t.form.keyeditKeyDown(Qt::Key_Delete, Qt::NoModifier)) << "nothing selected: the key is left";
}

TEST(AnnotationWindow, TabWalksTheFieldsSkippingParents) {
  Window t;
  ASSERT_TRUE(t.Open());
  TDynaArray<TComment>& coms = t.Coms();
  const auto count = static_cast<int32_t>(coms.Count());
  ASSERT_EQ(coms[static_cast<uint32_t>(count - 1)].comobj, kRadio) << "the field node stands last";

  // Before anything is shown Tab starts on the current page.
  t.w.TabisPressed();
  EXPECT_EQ(t.form.pages[0].selcomment, 1);
  t.Select(kCheck);
  const bool checked = t.Rec(kCheck).ischecked;
  t.w.TabisPressed();
  EXPECT_EQ(t.form.pages[0].selcomment, t.At(kCheck) + 2);
  EXPECT_EQ(t.Rec(kCheck).ischecked, checked);
  EXPECT_EQ(t.Rec(kRadioA).ischecked, false) << "Tab toggles nothing";

  // Tab in the window walks on too; the memo never receives it.
  t.Select(kText);
  QTest::keyClick(t.w.KommentarMemo, Qt::Key_Tab);
  EXPECT_EQ(t.form.pages[0].selcomment, t.At(kText) + 2);
  EXPECT_EQ(t.Rec(kText).text, u"Ann");
  EXPECT_FALSE(t.form.Timer1->isActive()) << "no tab was typed";

  // From the last widget the parent is skipped and the walk wraps to the first record.
  coms.GetObject(0);
  // Index count - 2 is the last record before the field node. A walk that did not skip the node
  // would stop at count; the right result is 1, the start of the list.
  t.form.SelectComment(count - 2, -1000000, -1000000, Qt::NoModifier, true);
  t.form.keyeditKeyDown(Qt::Key_Tab, Qt::NoModifier);
  EXPECT_EQ(t.form.pages[0].selcomment, 1);

  // Every record with kids: one pass, then it stops.
  for (uint32_t i = 0; i < coms.Count(); ++i)
    if (coms[i].ckids && coms[i].ckids->Count() == 0) coms[i].ckids->Add()->obj = 999;
  t.w.TabisPressed();
  EXPECT_GE(t.form.pages[0].selcomment, 1);
}

TEST(AnnotationWindow, LinksLeadToPagesOrOpenOnlyWebAddresses) {
  struct Case {
    const char* name;
    int obj;
    int page;            // the page shown afterwards
    const char* opened;  // the address handed to the system, or nullptr
    bool message;        // a box was shown
  };
  const Case cases[] = {
      {"destination", kDest, 2, nullptr, false},
      {"GoTo action", kGoTo, 2, nullptr, false},
      {"web address", kUri, 1, "https://example.org/a", true},
      {"launch", kLaunch, 1, nullptr, true},
      {"script", kScript, 1, nullptr, true},
  };
  for (const Case& c : cases) {
    Window t;
    ASSERT_TRUE(t.Open());
    // The answer is Yes for all cases, so the launch link and the script stay unopened by the
    // program's own decision and not because a question was declined. The launch link even names a
    // web address, and its kind alone rules it out.
    t.answer = QMessageBox::Yes;
    t.Select(c.obj);
    // Drops anything reported during the selection, so that the checks see only the boxes shown by
    // following the link.
    t.messages.clear();
    t.w.FollowLinkClick();
    EXPECT_EQ(t.form.PageEdValue(), c.page) << c.name;
    if (c.opened) {
      ASSERT_EQ(t.opened.size(), 1u) << c.name;
      EXPECT_EQ(t.opened[0].toString(), QString::fromLatin1(c.opened));
      EXPECT_TRUE(t.messages[0].text.contains(QString::fromLatin1(c.opened))) << "the target is shown first";
    } else {
      EXPECT_TRUE(t.opened.empty()) << c.name;
    }
    EXPECT_EQ(!t.messages.empty(), c.message) << c.name;
  }
  // A link made in the program leads to its page; declining the question opens nothing.
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kUri);
  t.w.FollowLinkClick();
  EXPECT_TRUE(t.opened.empty());
  // The record still has its web address, but a page number set in linkpage comes first, so no
  // question is asked and page 2 is shown.
  t.Rec(kUri).linkpage = 2;
  t.w.FollowLinkClick();
  EXPECT_EQ(t.form.PageEdValue(), 2);
}

TEST(AnnotationWindow, SelectionKeysButtonsAndFieldOrder) {
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kText);
  t.Select(kNote, Qt::ControlModifier);
  t.Select(kChoice, Qt::ControlModifier);
  EXPECT_TRUE(t.Rec(kText).selected && t.Rec(kNote).selected && t.Rec(kChoice).selected);
  t.Select(kNote);
  EXPECT_TRUE(t.Rec(kText).selected) << "a click on a selected record keeps the others";
  EXPECT_EQ(t.form.pages[0].selcomment, t.At(kNote) + 1);
  t.Select(kPush);
  EXPECT_FALSE(t.Rec(kText).selected || t.Rec(kNote).selected || t.Rec(kChoice).selected);

  // A check box flips at every click, each flip an undo level.
  int32_t levels = t.Levels();
  // Selecting is a click here, because nocheck is left false. Off becomes on and then off again,
  // which makes two undo levels although the end state equals the start.
  t.Select(kCheck);
  EXPECT_TRUE(t.Rec(kCheck).ischecked);
  t.Select(kCheck);
  EXPECT_FALSE(t.Rec(kCheck).ischecked);
  EXPECT_EQ(t.Levels(), levels + 2);

  // Radio buttons of a group that cannot be switched off.
  t.Select(kRadioA);
  EXPECT_TRUE(t.Rec(kRadioA).ischecked);
  t.Select(kRadioB);
  EXPECT_TRUE(t.Rec(kRadioB).ischecked);
  EXPECT_FALSE(t.Rec(kRadioA).ischecked);
  t.Select(kRadioB);
  EXPECT_TRUE(t.Rec(kRadioB).ischecked) << "kind 3 stays on";
  // Leaves the radio bit and removes 0x4000, the bit that forbids switching off. The flag is
  // changed on the parent, from which the kids take it.
  t.Rec(kRadio).ffflags = 0x8000;
  t.Select(kRadioB);
  EXPECT_FALSE(t.Rec(kRadioB).ischecked) << "kind 4 goes off";
  EXPECT_FALSE(t.Rec(kRadioA).ischecked);

  // Undo shows the selection again without a toggle.
  t.Select(kCheck);
  ASSERT_TRUE(t.Rec(kCheck).ischecked);
  t.Select(kText);
  t.w.LineWidEd->setValue(5);
  // The option is turned on before the undo on purpose. If restoring the selection worked like a
  // click, it would now move the check box to the end of the list and also switch it off; the
  // checks below exclude both.
  t.form.Act(QStringLiteral("AnnotationsFormsClickchangesorderofthefields1"))->setChecked(true);
  t.form.RckgngigmachenbiszumgespeichertenZustand1Click();
  EXPECT_TRUE(t.Rec(kCheck).ischecked);
  EXPECT_EQ(t.form.pages[0].selcomment, t.At(kCheck) + 1);
  EXPECT_NE(t.At(kCheck), static_cast<int32_t>(t.Coms().Count()) - 1) << "Undo moves nothing to the end";

  // With the field-order option a click moves the record to the end.
  t.Select(kNote);
  EXPECT_EQ(t.At(kNote), static_cast<int32_t>(t.Coms().Count()) - 1);
  EXPECT_EQ(t.form.pages[0].selcomment, static_cast<int32_t>(t.Coms().Count()));
}

TEST(AnnotationWindow, PopupCloseBoxTogglesOnlyTheOpenState) {
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kText);
  const TComment& p = t.Rec(kPopup);
  // Pixels per inch at the current zoom. Records hold inches while the page box holds points,
  // hence the division by 72. At 96 dpi and 100 percent, with a page box starting at 0, the
  // pop-up's right edge is 300 / 72 x 96 = 400 and its top 92 / 72 x 96, rounded to 123.
  const double f = t.form.ViewDpi() * t.form.zoomed->value() / 100;
  const auto right = static_cast<int32_t>(std::nearbyint((p.x2 - t.form.pages[0].pagebox.x1 / 72) * f));
  const auto top = static_cast<int32_t>(std::nearbyint(p.y1 * f));
  const bool open = t.w.OpenUpCheck->isChecked();
  t.form.pages.GetObject(0);
  // Ten pixels inside the right edge and below the top hits the close box. The second click, ten
  // pixels outside the right edge, misses it and selects the pop-up normally.
  t.form.SelectComment(t.At(kPopup), right - 10, top + 10, Qt::NoModifier, false);
  EXPECT_NE(t.w.OpenUpCheck->isChecked(), open);
  EXPECT_FALSE(t.Rec(kPopup).selected) << "the close box selects nothing";
  t.form.pages.GetObject(0);
  t.form.SelectComment(t.At(kPopup), right + 10, top + 10, Qt::NoModifier, false);
  EXPECT_TRUE(t.Rec(kPopup).selected);
}

TEST(AnnotationWindow, EditListReplacesTheOptionsAsAnEdit) {
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kChoice);
  const int32_t levels = t.Levels();
  t.form.modifieddocument = false;
  // Plays the user in the dialog: the first row is emptied, a row is added behind the three
  // existing ones and gets the text "d". The options a, b, cv thus become b, cv, d, and the
  // current row moves from 1 to 0 because "b" is now first.
  t.dialog = [](QDialog* d) {
    auto* list = dynamic_cast<TEditListForm*>(d);
    if (!list) return static_cast<int>(QDialog::Rejected);
    list->ListView1->topLevelItem(0)->setText(0, QString());  // dropped
    list->BitBtnXP1Click();
    list->ListView1->topLevelItem(3)->setText(0, QStringLiteral("d"));
    return static_cast<int>(QDialog::Accepted);
  };
  t.w.EditListBtnClick();
  const TComment& c = t.Rec(kChoice);
  ASSERT_EQ(c.opts->Count(), 3u);
  EXPECT_EQ((*c.opts)[0].exportvalue, u"b");
  EXPECT_EQ((*c.opts)[1].exportvalue, u"cv");
  EXPECT_EQ((*c.opts)[1].displaytext, u"C shown");
  EXPECT_EQ((*c.opts)[2].exportvalue, u"d") << "a new entry takes its display string as value";
  EXPECT_EQ(t.w.AnnotListBox->currentRow(), 0);
  EXPECT_TRUE(t.form.modifieddocument);
  EXPECT_TRUE(c.comchanged);
  EXPECT_EQ(t.Levels(), levels + 1);
  EXPECT_FALSE(t.form.Timer1->isActive()) << "the refill is no choice";

  t.dialog = [](QDialog* d) {
    if (auto* list = dynamic_cast<TEditListForm*>(d)) list->ListView1->clear();
    return static_cast<int>(QDialog::Rejected);
  };
  t.w.EditListBtnClick();
  EXPECT_EQ(t.Rec(kChoice).opts->Count(), 3u) << "Cancel keeps the list";
}

TEST(AnnotationWindow, ChosenFontNumberIsUnusedInTheDocument) {
  Window t;
  ASSERT_TRUE(t.Open());
  // The same seed makes the generator repeat its numbers, so the second call first meets the
  // number that the text field has just taken and must go on to another. The result lies from
  // 100000 up to 1099999.
  SeedRandom(7);
  const int32_t first = NewFontNumber(t.form);
  t.Rec(kText).setfontforcom = true;
  t.Rec(kText).fontnrtouse = first;
  SeedRandom(7);
  const int32_t second = NewFontNumber(t.form);
  EXPECT_NE(second, first);
  EXPECT_GE(second, 100000);
  EXPECT_LT(second, 1100000);
}

TEST(AnnotationWindow, ClearingSelections) {
  Window t;
  ASSERT_TRUE(t.Open());
  // Resets the repaint marks of all pages, so that each following check sees only the marks set by
  // the call under test.
  auto clearmarks = [&] {
    for (uint32_t i = 0; i < t.form.pages.Count(); ++i) t.form.pages[i].repaintneeded = false;
  };
  clearmarks();
  t.w.show();
  EXPECT_FALSE(t.form.DeHighlightAll()) << "nothing selected";
  EXPECT_FALSE(t.w.isVisible()) << "the window is hidden all the same";
  EXPECT_FALSE(t.form.pages[0].repaintneeded || t.form.pages[1].repaintneeded);

  // A selected record of another page, then a selected object of another page.
  (*t.form.pages[1].annots)[0].selected = true;
  // The number is the page to leave alone. The result tells whether anything was cleared, and the
  // page on which it was cleared is marked for repainting.
  EXPECT_TRUE(DeHighlightCommentsOtherThanThisPage(t.form, 1));
  EXPECT_FALSE((*t.form.pages[1].annots)[0].selected);
  EXPECT_TRUE(t.form.pages[1].repaintneeded);
  clearmarks();
  ttext* o = t.form.texte.Add();
  o->page = 2;
  o->selected = true;
  o->highlighted = true;
  EXPECT_TRUE(t.form.DeHighlightAll());
  EXPECT_FALSE(o->selected || o->highlighted);
  EXPECT_TRUE(t.form.pages[1].repaintneeded);
  EXPECT_FALSE(t.form.pages[0].repaintneeded) << "the caller repaints the current page";

  // The current page: its selection number and records are cleared.
  t.Select(kText);
  t.Select(kNote, Qt::ControlModifier);
  clearmarks();
  EXPECT_TRUE(t.form.DeHighlightAll());
  EXPECT_EQ(t.form.pages[0].selcomment, 0);
  EXPECT_FALSE(t.Rec(kText).selected || t.Rec(kNote).selected);
  EXPECT_FALSE(t.w.isVisible());
  // The other page keeps its own: DeHighlightCommentsOtherThanThisPage leaves thepage alone.
  t.Select(kText);
  EXPECT_FALSE(DeHighlightCommentsOtherThanThisPage(t.form, 1));
  EXPECT_TRUE(t.Rec(kText).selected);
}

TEST(AnnotationWindow, ChangedFieldsAreSavedAndReadByQpdf) {
  Window t;
  ASSERT_TRUE(t.Open());
  t.Select(kText);
  t.w.KommentarMemo->setPlainText(QStringLiteral("Bea"));
  // Each selection does double duty: this one commits the typed "Bea" and switches the check box
  // on. The list choice below has no selection after it, so the timer's handler is called to
  // commit it before the note is deleted.
  t.Select(kCheck);
  t.Select(kChoice);
  t.w.AnnotListBox->setCurrentRow(2);
  Timer1Timer(t.form);
  t.Select(kNote);
  t.w.DelComBtnClick();
  const fs::path out = t.dir / "saved.pdf";
  ASSERT_EQ(t.form.SavePDFNEW(out), 1);
  ASSERT_EQ(Qpdf({"--check", out.string()}), 0);
  // In this output a text string starts with "u:" and a name with "/". Row 2 of the list shows "C
  // shown", but the file must hold its stored value "cv". The check box needs its on-state in both
  // /V and /AS, or the value and the painted state would disagree.
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", out.string()}).out;
  EXPECT_NE(json.find("\"/V\": \"u:Bea\""), std::string::npos);
  EXPECT_NE(json.find("\"/V\": \"u:cv\""), std::string::npos);
  EXPECT_NE(json.find("\"/AS\": \"/Yes\""), std::string::npos);
  EXPECT_NE(json.find("\"/V\": \"/Yes\""), std::string::npos) << "the check box was switched on";
  // The page no longer lists the deleted note and its pop-up.
  TMainForm reopened;
  ASSERT_TRUE(reopened.openthePDFnow(out));
  const TDynaArray<TComment>& coms = *reopened.pages[0].annots;
  for (uint32_t i = 0; i < coms.Count(); ++i) {
    EXPECT_NE(coms[i].kind, 17) << i;
    EXPECT_NE(coms[i].text, u"note") << i;
  }
}

TEST(AnnotationWindow, DocumentLinksOpenOnlyWebAndMailAddresses) {
  struct Case {
    const char* address;
    bool opens;
  };
  // The scheme is compared without regard to case, and a scheme with nothing behind it is refused,
  // as are a plain path and the empty address.
  const Case cases[] = {
      {"https://example.org/a", true}, {"http://example.org", true},   {"mailto:someone@example.org", true},
      {"MAILTO:someone@example.org", true}, {"mailto:", false},         {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},   {"/usr/bin/xterm", false},       {"https://", false},
      {"smb://server/share", false},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDocumentLinkAddress(QString::fromLatin1(c.address)), c.opens) << c.address;
}
