// The Forms menu's layout and copy commands through the window: the records they move, the
// modified mark and undo level they leave, the position and copy dialogs, and the saved result
// checked with qpdf.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <filesystem>
#include <functional>
#include <set>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "app/RecordCommandSupport.h"
#include "core/Random.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Answers dialogs through `dialog` (accepting when it is unset) and records message boxes.
struct LayoutAnswers {
  std::function<int(QDialog*)> dialog;
  std::vector<ModalRequest> messages;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  LayoutAnswers() {
    // The hook holds this object's address, so the object must stay where it is while the hook is
    // installed. Dialogs are answered but not recorded: messages counts message boxes alone, which
    // lets a test check how many questions were asked.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) return dialog ? dialog(r.dialog) : QDialog::Accepted;
      messages.push_back(r);
      return answer;
    });
  }
  // Empties the global hook again, since the lambda in it would otherwise point to a destroyed
  // object and act in the next test.
  ~LayoutAnswers() { SetModalResponder({}); }
  // A copy would not be the object the hook points to, and its destructor would take the hook away
  // from the original while that is still in use.
  LayoutAnswers(const LayoutAnswers&) = delete;
  LayoutAnswers& operator=(const LayoutAnswers&) = delete;
};

// One page: text fields "a", "b", "c" (object 4..6), a radio group "grp" (7) with two buttons
// (8, 9), a check box "ok" (10) and a highlight (11) with its pop-up (12); 15 is the content.
std::string FormFile() {
  minipdf::Document d = minipdf::Pages(1, "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 10 0 R] >>");
  // Object numbers start at 1 and this vector at 0, so objects[2] is the page, object 3, which the
  // fields name in /P. The last ">>" closes the page dictionary itself, so the new keys land
  // inside it and not in a nested dictionary.
  d.objects[2].insert(d.objects[2].rfind(">>"),
                      " /Annots [4 0 R 5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] /Contents 15 0 R ");
  // The order of the Add calls gives the object numbers, from 4 here to 15 for the content. An
  // object put in between shifts the later ones and breaks the references as well as the numbers
  // the tests use.
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [72 700 144 720] /P 3 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Rect [360 600 504 620] /P 3 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (c) /Rect [144 500 216 520] /P 3 0 R >>");
  // The group has no rectangle and is not listed in /Annots; only its two buttons are. Its /V /a
  // agrees with the /AS /a of button 8, so 8 is on and 9 is off.
  d.Add("<< /FT /Btn /Ff 49152 /T (grp) /V /a /Kids [8 0 R 9 0 R] >>");
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [72 400 92 420] /AS /a /P 3 0 R "
        "/AP << /N << /a 13 0 R /Off 14 0 R >> >> >>");
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [72 370 92 390] /AS /Off /P 3 0 R "
        "/AP << /N << /b 13 0 R /Off 14 0 R >> >> >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (ok) /V /Yes /AS /Yes /Rect [200 400 220 420] /P 3 0 R "
        "/AP << /N << /Yes 13 0 R /Off 14 0 R >> >> >>");
  d.Add("<< /Type /Annot /Subtype /Highlight /Rect [72 300 200 320] /QuadPoints [72 320 200 320 72 300 200 300] "
        "/C [1 1 0] /Popup 12 0 R /P 3 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Popup /Parent 11 0 R /Rect [300 300 400 350] /P 3 0 R >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 1 rg 2 2 16 16 re f"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re S"));
  d.Add(minipdf::Stream("", "0 0 1 RG 36 36 540 720 re S"));  // undo needs page content
  return d.Build();
}

// Members are built from top to bottom and destroyed in reverse: the responder is in place before
// the form exists, and the form is gone before its directory is removed and the hook emptied.
struct Window {
  LayoutAnswers answers;
  TempDir dir;
  TMainForm form;
  bool Open(const std::string& bytes = FormFile()) {
    testsupport::WriteBytes(dir / "in.pdf", bytes);
    return form.openthePDFnow(dir / "in.pdf");
  }
  TDynaArray<TComment>& Records() { return *form.pages[0].annots; }
  // The record of the page that stands for object obj.
  TComment* Object(int32_t obj) {
    // The test for readed leaves out copies made by a command, which have no object yet. Commands
    // add and reorder records, so the tests ask for a record again after a command instead of
    // keeping the pointer from before.
    for (uint32_t i = 0; i < Records().Count(); ++i)
      if (Records()[i].comobj == obj && Records()[i].readed) return &Records()[i];
    return nullptr;
  }
  // Counts from 0, while selcomment counts from 1; hence the tests store IndexOf() + 1 there.
  int32_t IndexOf(int32_t obj) {
    for (uint32_t i = 0; i < Records().Count(); ++i)
      if (Records()[i].comobj == obj && Records()[i].readed) return static_cast<int32_t>(i);
    return -1;
  }
  // Replaces the whole selection, so an empty list deselects everything. It leaves selcomment
  // alone. Each number must belong to a record read from the file, because the pointer is used
  // directly.
  void Select(std::initializer_list<int32_t> objects) {
    for (uint32_t i = 0; i < Records().Count(); ++i) Records()[i].selected = false;
    for (int32_t obj : objects) Object(obj)->selected = true;
  }
  void Run(const char* action) { recordcommands::RunAction(form, action); }
  fs::path Save(const char* name) { return recordcommands::SaveChecked(form, dir / name); }
};

// Edges in inches, with y growing downward from the top of the page. On a page 792 points high,
// field a with /Rect [72 700 144 720] has x1 = 72 / 72 = 1, y1 = (792 - 720) / 72 = 1 and y2 =
// (792 - 700) / 72 = 92 / 72.
struct TRect {
  float x1, y1, x2, y2;
};

}  // namespace

TEST(FieldLayout, CommandsMoveTheSelectedRecordsKeepTheirSizesAndCanBeUndone) {
  // Fields a (x 1, width 1), b (x 5, width 2), c (x 2, width 1) in inches.
  struct Case {
    const char* action;
    std::vector<TRect> want;  // a, b, c afterwards
  };
  const TRect a{1, 1, 2, 92.0f / 72}, b{5, 172.0f / 72, 7, 192.0f / 72}, c{2, 272.0f / 72, 3, 292.0f / 72};
  const float h = 20.0f / 72;
  // Aligning takes the smallest left or top edge, 1 in both cases, and keeps widths and heights.
  // Spacing goes by position, not by record order: from left to right a, c, b, from top to bottom
  // a, b, c. The middle top is (72 + 272) / 2 = 172 points, where b already lies.
  const std::vector<Case> cases = {
      {"AnnotationsFormsAlignallselectedfieldstotheleft1", {{1, a.y1, 2, a.y2}, {1, b.y1, 3, b.y2}, {1, c.y1, 2, c.y2}}},
      {"AnnotationsFormsAlignallselectedfieldstothetop1", {{1, 1, 2, 1 + h}, {5, 1, 7, 1 + h}, {2, 1, 3, 1 + h}}},
      // The record at 2 moves to 3, between 1 and 5; the tops spread from 1 to 272/72.
      {"AnnotationsFormsMakespacebetweenallselectedfieldsthesame1",
       {{1, 1, 2, 1 + h}, {5, (1 + 272.0f / 72) / 2, 7, (1 + 272.0f / 72) / 2 + h}, {3, 272.0f / 72, 4, 272.0f / 72 + h}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    // A new window for each case, so that each command starts from the layout in the file.
    Window w;
    ASSERT_TRUE(w.Open());
    w.Select({4, 5, 6});
    const int32_t levels = w.form.pages[0].undolevels;
    w.Run(k.action);
    const TComment* got[3] = {w.Object(4), w.Object(5), w.Object(6)};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i]->x1, k.want[i].x1, 1e-4) << i;
      EXPECT_NEAR(got[i]->y1, k.want[i].y1, 1e-4) << i;
      EXPECT_NEAR(got[i]->x2, k.want[i].x2, 1e-4) << i;
      EXPECT_NEAR(got[i]->y2, k.want[i].y2, 1e-4) << i;
    }
    // Closing asks, and undo returns to the layout before.
    EXPECT_TRUE(w.form.modifieddocument);
    EXPECT_GT(w.form.pages[0].undolevels, levels);
    w.Run("EditUndogobacktothesavedstate1");
    // Field b shows the undo: aligning left took it from x 5 to 1, aligning to the top from y
    // 172/72 to 1.
    EXPECT_NEAR(w.Object(5)->x1, b.x1, 1e-4);
    EXPECT_NEAR(w.Object(5)->y1, b.y1, 1e-4);
  }
}

TEST(FieldLayout, NothingToDoLeavesTheDocumentUnmodified) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.Select({});
  // No dialog function is set, so a position dialog that opened here would be accepted, not
  // cancelled.
  for (const char* action : {"AnnotationsFormsAlignallselectedfieldstotheleft1",
                             "AnnotationsFormsAlignallselectedfieldstothetop1",
                             "AnnotationsFormsMakeheightofallselectedfieldsthesame1",
                             "AnnotationsFormsRotateselectedfields90totheleft1", "FormFieldPosition"})
    w.Run(action);
  // Spacing needs three records; a height of 0 everywhere gives nothing to copy.
  w.Select({4, 5});
  w.Run("AnnotationsFormsMakespacebetweenallselectedfieldsthesame1");
  // Makes both heights 0, so the tallest is 0 too. This comes after the spacing command, which is
  // to see the fields as they were loaded.
  for (int32_t obj : {4, 5}) w.Object(obj)->y2 = w.Object(obj)->y1;
  w.Run("AnnotationsFormsMakeheightofallselectedfieldsthesame1");
  // One check at the end serves all the commands above, since none of them may set the mark.
  EXPECT_FALSE(w.form.modifieddocument);
  EXPECT_NEAR(w.Object(5)->x1, 5, 1e-4);
}

TEST(FieldLayout, SameHeightTakesTheTallestAndKeepsTheTops) {
  Window w;
  ASSERT_TRUE(w.Open());
  // Field b grows from 20/72, about 0.28, to 0.75 and is now the tallest. Field a must follow by
  // moving its lower edge alone, from 92/72 to 1.75.
  w.Object(5)->y2 = w.Object(5)->y1 + 0.75f;
  w.Select({4, 5});
  const float top4 = w.Object(4)->y1;
  w.Run("AnnotationsFormsMakeheightofallselectedfieldsthesame1");
  EXPECT_FLOAT_EQ(w.Object(4)->y1, top4);
  EXPECT_NEAR(w.Object(4)->y2 - w.Object(4)->y1, 0.75f, 1e-5);
  EXPECT_NEAR(w.Object(6)->y2 - w.Object(6)->y1, 20.0f / 72, 1e-5);  // not selected
}

TEST(FieldLayout, RotationCyclesAndMarksTheRecordsChanged) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.Select({4});
  std::vector<int32_t> left, right;
  for (int i = 0; i < 4; ++i) {
    // Cleared before each turn, so that the mark seen afterwards comes from this turn and not from
    // an earlier one.
    w.Object(4)->comchanged = false;
    w.Run("AnnotationsFormsRotateselectedfields90totheleft1");
    EXPECT_TRUE(w.Object(4)->comchanged);
    left.push_back(w.Object(4)->rotate);
  }
  for (int i = 0; i < 4; ++i) {
    w.Run("AnnotationsFormsRotatefields90totheright1");
    right.push_back(w.Object(4)->rotate);
  }
  // The angle stays within 0 to 270: the fourth left turn goes from 270 to 0. The right turns
  // therefore start at 0 again, and the first gives 270, not -90.
  EXPECT_EQ(left, (std::vector<int32_t>{90, 180, 270, 0}));
  EXPECT_EQ(right, (std::vector<int32_t>{270, 180, 90, 0}));
  EXPECT_EQ(w.Object(5)->rotate, 0);
}

TEST(FieldLayout, SelectAllAndTheStackingCommands) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.Select({});
  w.Run("AnnotationsFormsSelectallfields1");
  // Despite the command's name the highlight is selected as well, not just the form fields.
  for (uint32_t i = 0; i < w.Records().Count(); ++i) EXPECT_TRUE(w.Records()[i].selected) << i;
  EXPECT_EQ(w.form.pages[0].selcomment, 1);
  EXPECT_FALSE(w.form.modifieddocument);

  const auto n = static_cast<int32_t>(w.Records().Count());
  // All records are still selected from the command above, yet only field c moves: stacking goes
  // by selcomment, not by the selected flags.
  w.form.pages[0].selcomment = w.IndexOf(6) + 1;
  w.form.BringFormFieldToTheTopExecute();
  EXPECT_EQ(w.IndexOf(6), n - 1);
  EXPECT_EQ(w.form.pages[0].selcomment, n);  // the selection follows it
  w.form.BringFormFieldToTheBackExecute();
  EXPECT_EQ(w.IndexOf(6), 0);
  // Field a was first and is pushed from 0 to 1 by the record put in front of it.
  EXPECT_EQ(w.IndexOf(4), 1);
  // A selection that followed the record to index 0 would be 1 here. Unlike moving to the top,
  // moving to the back leaves none.
  EXPECT_EQ(w.form.pages[0].selcomment, 0);
  EXPECT_TRUE(w.form.modifieddocument);
}

TEST(FieldLayout, PositionDialogInMillimetresAndInches) {
  for (const bool inch : {false, true}) {
    SCOPED_TRACE(inch ? "inch" : "mm");
    Window w;
    ASSERT_TRUE(w.Open());
    // "English (mm)" and "English (inch)" share the interface language 0.
    (inch ? w.form.LanguageEnglish1 : w.form.LanguageEnglish2)->setChecked(true);
    w.form.pages[0].selcomment = w.IndexOf(5) + 1;
    double shownleft = 0;
    QString unit;
    // Runs inside the command while the dialog is being shown. It reads the offered value before
    // overwriting it, and rejects a dialog of another class, in which case shownleft stays 0 and
    // the check below fails.
    w.answers.dialog = [&](QDialog* d) {
      auto* f = dynamic_cast<TFormFieldPositionForm*>(d);
      if (!f) return static_cast<int>(QDialog::Rejected);
      shownleft = f->LeftEd->Value();
      unit = f->Label1->text();
      f->LeftEd->SetValue(inch ? 1 : 25.39995);
      f->TopEd->SetValue(inch ? 2 : 2 * 25.39995);
      return static_cast<int>(QDialog::Accepted);
    };
    w.Run("FormFieldPosition");
    // The left edge of b is 5 inches, so the dialog offers 5 or 5 * 25.39995 = 126.99975 mm.
    // Entering 25.39995 must come back as 1 inch.
    EXPECT_NEAR(shownleft, inch ? 5 : 5 * 25.39995, 1e-3);
    EXPECT_EQ(unit, inch ? QStringLiteral("inch") : QStringLiteral("mm"));
    const TComment& b = *w.Object(5);
    EXPECT_NEAR(b.x1, 1, 1e-5);
    EXPECT_NEAR(b.y1, 2, 1e-5);
    EXPECT_NEAR(b.x2 - b.x1, 2, 1e-5);  // the size stays
    EXPECT_NEAR(b.y2 - b.y1, 20.0f / 72, 1e-5);
    EXPECT_TRUE(w.form.modifieddocument);
  }
}

TEST(FieldLayout, MultipleDuplicatesLieBesideTheSourceAndOnlyTheFirstStaysSelected) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.Select({4, 11});  // the highlight is text markup: never copied
  w.answers.dialog = [](QDialog* d) {
    auto* f = dynamic_cast<TDuplicateForm*>(d);
    if (!f) return static_cast<int>(QDialog::Rejected);
    f->NumEd->SetValue(3);
    f->XabstEd->SetValue(0.2);
    f->YAbstEd->SetValue(0);
    return static_cast<int>(QDialog::Accepted);
  };
  const uint32_t before = w.Records().Count();
  w.Run("CreateMultipleDupsAction");
  // Three copies and not six, because the selected highlight gives none. They are appended in
  // order, so copy c is at before + c - 1, shifted by 0.2, 0.4 and 0.6 inches.
  ASSERT_EQ(w.Records().Count(), before + 3);
  const TComment& source = *w.Object(4);
  EXPECT_FALSE(source.selected);
  std::set<int32_t> flexes;
  for (uint32_t c = 1; c <= 3; ++c) {
    const TComment& copy = w.Records()[before + c - 1];
    EXPECT_NEAR(copy.x1 - source.x1, 0.2f * static_cast<float>(c), 1e-5);
    EXPECT_NEAR(copy.x2 - source.x2, 0.2f * static_cast<float>(c), 1e-5);
    EXPECT_FLOAT_EQ(copy.y1, source.y1);
    EXPECT_EQ(copy.selected, c == 1);
    EXPECT_FALSE(copy.readed);
    EXPECT_EQ(copy.comobj, 0);
    // A copy has no object number until it is saved, so flex identifies it; the set below shows
    // that the three values differ.
    EXPECT_NE(copy.flex, 0);
    flexes.insert(copy.flex);
  }
  EXPECT_EQ(flexes.size(), 3u);
  EXPECT_EQ(w.form.pages[0].selcomment, 0);
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_GE(w.form.pages[0].undolevels, 1);

  const fs::path out = w.Save("copies.pdf");
  const std::string json = testsupport::Run({"qpdf", "--json", out.string()}).out;
  // The three copies are saved as widgets of their own (no /T: they stand for the same names).
  size_t widgets = 0;
  for (size_t at = json.find("\"/Widget\""); at != std::string::npos; at = json.find("\"/Widget\"", at + 1)) ++widgets;
  // The file starts with six widgets: three text fields, two radio buttons and the check box. The
  // group has no /Subtype and is not counted.
  EXPECT_EQ(widgets, 6u + 3u);
}

TEST(FieldLayout, ACopyTakesNoPopupLink) {
  Window w;
  ASSERT_TRUE(w.Open());
  // A widget that names a pop-up: its copy must not share it nor write a link to object 0.
  TComment& a = *w.Object(4);
  // Set by hand, as field a has no /Popup in the file. Object 12 belongs to the highlight.
  a.popupsetted = true;
  a.popupobj = 12;
  a.popupgen = 0;
  w.Select({4});
  w.Run("AnnotationsFormsDuplicateselectedfields1");
  const TComment& copy = w.Records()[w.Records().Count() - 1];
  EXPECT_FALSE(copy.popupsetted);
  EXPECT_EQ(copy.popupobj, 0);
  EXPECT_FALSE(copy.popupflex);
  const fs::path out = w.Save("popup.pdf");
  EXPECT_EQ(testsupport::ReadText(out).find("/Popup 0 0 R"), std::string::npos);
}

TEST(FieldLayout, ARadioCopyJoinsItsGroupWithANewOnState) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.Select({8});
  w.Run("AnnotationsFormsDuplicateselectedfields1");
  const TComment& copy = w.Records()[w.Records().Count() - 1];
  std::vector<std::u16string> states;
  for (uint32_t k = 0; k < copy.apps->Count(); ++k) states.push_back((*copy.apps)[k].statename);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1], u"/Off");
  EXPECT_NE(states[0], u"/a");
  EXPECT_NE(states[0], u"/b");
  // checkedstate names the state the button takes when it is on; ischecked says whether it is on
  // now.
  EXPECT_EQ(copy.checkedstate, states[0]);
  EXPECT_FALSE(copy.ischecked);  // the source stays the group's one button on
  const TComment& group = *w.Object(7);
  ASSERT_EQ(group.ckids->Count(), 3u);
  // The group refers to its new button by flex, as there is no object number to name yet.
  EXPECT_TRUE((*group.ckids)[2].byflex);
  EXPECT_EQ((*group.ckids)[2].flex, copy.flex);

  const fs::path out = w.Save("radio.pdf");
  const std::string json = testsupport::Run({"qpdf", "--json", out.string()}).out;
  // Narrows the name character by character, which suits ASCII names. The quotes make the search
  // match the whole name, not the start of a longer one.
  const std::string on = std::string("\"") + std::string(states[0].begin(), states[0].end()) + "\"";
  EXPECT_NE(json.find(on), std::string::npos) << on;
}

TEST(FieldLayout, HundredRadioCopiesHaveDistinctOnStates) {
  for (const uint32_t seed : {1u, 26u, 4242u}) {
    SCOPED_TRACE(seed);
    Window w;
    ASSERT_TRUE(w.Open());
    // Seeded after loading and just before copying, so each run draws the same names for a given
    // seed.
    SeedRandom(seed);
    w.Select({8});
    w.form.MakeAnnotationCopies(100);
    // Starts with the two names from the file, so a copy that repeats one of those fails as well.
    // With one new name per copy the set ends at 2 + 100 = 102.
    std::set<std::u16string> states{u"/a", u"/b"};
    size_t copies = 0;
    for (uint32_t i = 0; i < w.Records().Count(); ++i) {
      const TComment& c = w.Records()[i];
      if (c.readed || c.kind != 7) continue;
      ++copies;
      for (uint32_t k = 0; k < c.apps->Count(); ++k) {
        const std::u16string& s = (*c.apps)[k].statename;
        if (s != u"/Off") {
          EXPECT_TRUE(states.insert(s).second) << testsupport::ShowUtf16(s);
        }
      }
    }
    EXPECT_EQ(copies, 100u);
    EXPECT_EQ(states.size(), 102u);
  }
}

TEST(FieldLayout, CrossOptionTogglesWhateverTheAnswerAndYesDropsCheckBoxAppearances) {
  Window w;
  ASSERT_TRUE(w.Open());
  QAction* cross = w.form.Act(QStringLiteral("AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1"));
  ASSERT_TRUE(cross->isChecked());
  // The answer decides only about existing check boxes. The option itself changes from on to off
  // even with No, and the second run, answered Yes, turns it on again.
  w.answers.answer = QMessageBox::No;
  w.Run("AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1");
  EXPECT_FALSE(cross->isChecked());
  ASSERT_EQ(w.answers.messages.size(), 1u);
  EXPECT_EQ(w.answers.messages[0].caption, QStringLiteral("Update all fields?"));
  EXPECT_GT(w.Object(10)->apps->Count(), 0u);
  EXPECT_FALSE(w.form.modifieddocument);

  w.answers.answer = QMessageBox::Yes;
  w.Run("AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1");
  EXPECT_TRUE(cross->isChecked());
  EXPECT_EQ(w.Object(10)->apps->Count(), 0u);
  // The state name goes together with the appearances, since it would otherwise name one that no
  // longer exists.
  EXPECT_TRUE(w.Object(10)->checkedstate.empty());
  EXPECT_GT(w.Object(8)->apps->Count(), 0u);  // radio buttons keep theirs
  // The check box is drawn anew with the cross when saved.
  const fs::path out = w.Save("cross.pdf");
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
}

TEST(FieldLayout, FieldOrderOptionIsACheckMark) {
  Window w;
  ASSERT_TRUE(w.Open());
  QAction* order = w.form.Act(QStringLiteral("AnnotationsFormsClickchangesorderofthefields1"));
  EXPECT_FALSE(order->isChecked());
  w.Run("AnnotationsFormsClickchangesorderofthefields1");
  EXPECT_TRUE(order->isChecked());
}
