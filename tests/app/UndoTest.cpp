// The per-page undo store and the upkeep of a page's content, objects and bitmap.
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <random>
#include <string>
#include <vector>

#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"

#include <zlib.h>

using namespace vellumor;

namespace {

using testsupport::PageContent;
using testsupport::Responder;
using testsupport::SetPageContent;

// n pages with decoded content "page k".
void AddPages(TMainForm& form, int n) {
  for (int i = 0; i < n; ++i) {
    TPageRec* p = form.pages.Add();
    form.InitPageRec(*p);
    p->mediabox = p->pagebox = TPageBox{0, 0, 612, 792};
    SetPageContent(*p, "page " + std::to_string(i + 1));
  }
}

void AddAnnotation(TMainForm& form, TPageRec& p, const std::u16string& text) {
  TComment* c = p.annots->Add();
  CreateCommentLists(*c, form.CommentBindings());
  c->text = text;
  TAppearanceEntry* app = c->apps->Add();
  app->statename = text;
  const uint8_t bytes[] = {1, 2, 3};
  app->SetData(bytes);
}

void ReleaseAnnotsOf(TPageRec& p) {
  for (uint32_t i = 0; i < p.annots->Count(); ++i) FreeAcom((*p.annots)[i]);
  p.annots->Clear();
}

// Sets the content, then interprets the page: the interpreter's snapshot stores that state.
void Edit(TMainForm& form, int32_t index, const std::string& content) {
  SetPageContent(form.pages[static_cast<uint32_t>(index)], content);
  form.InterpretPageAgain(index);
}

void Undo(TMainForm& form) { form.EditUndogobacktothesavedstate1->trigger(); }

// The content packed by zlib's compress2 at the fastest level: an undo level's bytes.
std::vector<uint8_t> FastestPacked(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()),
                Z_BEST_SPEED) != Z_OK)
    return {};
  packed.resize(size);
  return packed;
}

}  // namespace

TEST(Undo, EachInterpretationIsALevelAndUndoGoesBackOneAtATime) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  EXPECT_FALSE(form.EditUndogobacktothesavedstate1->isEnabled());
  Edit(form, 0, "A");
  EXPECT_EQ(form.undopages.Count(), 0u) << "the first snapshot is the base state";
  Edit(form, 0, "B");
  Edit(form, 0, "C");
  TPageRec& p = form.pages[0];
  EXPECT_EQ(p.undolevels, 3);
  EXPECT_EQ(form.undopages.Count(), 2u);
  EXPECT_TRUE(form.EditUndogobacktothesavedstate1->isEnabled());

  p.cachebit->SetWidth(10);
  Undo(form);
  EXPECT_EQ(PageContent(p), "B");
  EXPECT_EQ(p.undolevels, 2) << "interpreting after the restore takes no level";
  EXPECT_TRUE(p.changed);
  EXPECT_EQ(p.cachebit->Width(), 0);
  EXPECT_TRUE(form.modifieddocument);
  EXPECT_FALSE(form.nosaveundo);
  Undo(form);
  EXPECT_EQ(PageContent(p), "A");
  EXPECT_EQ(p.undolevels, 1);
  EXPECT_FALSE(form.EditUndogobacktothesavedstate1->isEnabled());
  Undo(form);
  EXPECT_EQ(PageContent(p), "A");
  EXPECT_TRUE(responder.messages.empty());
}

// Snapshots reuse one packing stream: each must still be packed exactly as a stream of its own
// packs it (zlib's compress2 at the fastest level), whatever was packed before it.
TEST(Undo, SnapshotsPackAsAFreshStreamDoes) {
  std::mt19937 rng(7);
  std::string noise(300000, ' ');
  for (char& c : noise) c = static_cast<char>('a' + rng() % 7);
  const std::string contents[] = {"", "page", noise, "", "0 0 m 10 10 l S\r\n", noise.substr(0, 70000)};
  TMainForm form;
  AddPages(form, 1);
  TPageRec& p = form.pages[0];
  for (const std::string& content : contents) {
    SetPageContent(p, content);
    form.SaveForUndo(1);
    EXPECT_EQ(p.undodata[static_cast<size_t>(p.undolevels - 1)], FastestPacked(content)) << content.size();
  }
}

// A long content's snapshot is packed on a thread beside the interpretation: when the
// interpretation returns, the level holds the same bytes as packing at once, the page's content
// is its own again, and Undo brings back each state exactly.
TEST(Undo, LongContentPackedBesideTheRunSettlesWithIt) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  TPageRec& p = form.pages[0];
  auto strokes = [](int n, int shift) {
    std::string c;
    for (int i = 0; i < n; ++i)
      c += std::to_string(i % 500 + shift) + " " + std::to_string(i / 500) + " m " + std::to_string(i % 300) + " 40 l S\r\n";
    return c;
  };
  // Below and above the length packed beside, and long enough for the run to outlast the packing.
  const std::string states[] = {strokes(300, 0), strokes(4000, 1), strokes(40000, 2), strokes(4000, 3)};
  for (const std::string& content : states) {
    Edit(form, 0, content);
    EXPECT_FALSE(p.undopending) << content.size();
    EXPECT_FALSE(p.content.Shared()) << content.size();
    const std::vector<uint8_t> expected = FastestPacked(content);
    EXPECT_EQ(p.undodata[static_cast<size_t>(p.undolevels - 1)], expected) << content.size();
    EXPECT_EQ(p.undolen[static_cast<size_t>(p.undolevels - 1)], static_cast<int32_t>(expected.size()));
  }
  for (int i = 2; i >= 0; --i) {
    Undo(form);
    EXPECT_EQ(PageContent(p), states[i]) << i;
  }
  EXPECT_TRUE(responder.messages.empty());
}

// Twenty-five snapshots keep the newest twenty; Undo works nineteen times, then stops although
// undopages still names the page.
TEST(Undo, TwentyLevelsAreKept) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  TPageRec& p = form.pages[0];
  // Snapshot i: content "ci", a media box i wide, i % 3 annotations.
  auto state = [&](int i) {
    p.mediabox.x2 = static_cast<float>(100 + i);
    p.hascropbox = i % 2 == 1;
    ReleaseAnnotsOf(p);
    for (int k = 0; k < i % 3; ++k) AddAnnotation(form, p, u"/N" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
  };
  for (int i = 0; i < 25; ++i) {
    state(i);
    Edit(form, 0, "c" + std::to_string(i));
  }
  EXPECT_EQ(p.undolevels, 20);
  EXPECT_EQ(form.undopages.Count(), 24u);
  for (int i = 0; i < 19; ++i) {
    ASSERT_TRUE(form.EditUndogobacktothesavedstate1->isEnabled()) << i;
    Undo(form);
    const int level = 23 - i;
    EXPECT_EQ(PageContent(p), "c" + std::to_string(level));
    EXPECT_FLOAT_EQ(p.mediabox.x2, static_cast<float>(100 + level));
    EXPECT_EQ(p.hascropbox, level % 2 == 1);
    ASSERT_EQ(p.annots->Count(), static_cast<uint32_t>(level % 3)) << level;
    if (level % 3) {
      EXPECT_EQ((*p.annots)[0].text.back(), static_cast<char16_t>(u'0' + level % 10));
    }
  }
  EXPECT_EQ(PageContent(p), "c5");
  EXPECT_EQ(p.undolevels, 1);
  EXPECT_FALSE(form.EditUndogobacktothesavedstate1->isEnabled());
  EXPECT_EQ(form.undopages.Count(), 5u);
  Undo(form);
  EXPECT_EQ(PageContent(p), "c5");
}

// Levels undone are written again by the next edits: each holds what it was given last, with
// or without annotations.
TEST(Undo, LevelsWrittenAgainAfterUndoHoldTheirNewState) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  TPageRec& p = form.pages[0];
  AddAnnotation(form, p, u"/A");
  AddAnnotation(form, p, u"/B");
  Edit(form, 0, "a");
  Edit(form, 0, "b");
  Edit(form, 0, "c");
  Undo(form);
  Undo(form);
  ASSERT_EQ(PageContent(p), "a");
  ReleaseAnnotsOf(p);
  Edit(form, 0, "d");  // the level that held "b", now without annotations
  AddAnnotation(form, p, u"/E");
  Edit(form, 0, "e");  // the level that held "c"
  ReleaseAnnotsOf(p);
  Edit(form, 0, "f");  // a level not made before
  EXPECT_EQ(p.undolevels, 4);
  const struct {
    const char* content;
    uint32_t annots;
  } back[] = {{"e", 1}, {"d", 0}, {"a", 2}};
  for (const auto& b : back) {
    Undo(form);
    EXPECT_EQ(PageContent(p), b.content);
    EXPECT_EQ(p.annots->Count(), b.annots) << b.content;
  }
  EXPECT_FALSE(form.EditUndogobacktothesavedstate1->isEnabled());
}

TEST(Undo, GoesBackOnThePageThatChangedLast) {
  Responder responder;
  TMainForm form;
  AddPages(form, 5);
  Edit(form, 1, "two-0");
  Edit(form, 4, "five-0");
  Edit(form, 1, "two-1");
  Edit(form, 4, "five-1");
  Edit(form, 1, "two-2");
  Undo(form);
  EXPECT_EQ(PageContent(form.pages[1]), "two-1");
  EXPECT_EQ(PageContent(form.pages[4]), "five-1");
  Undo(form);
  EXPECT_EQ(PageContent(form.pages[4]), "five-0");
  Undo(form);
  EXPECT_EQ(PageContent(form.pages[1]), "two-0");
  EXPECT_EQ(form.undopages.Count(), 0u);
  EXPECT_FALSE(form.EditUndogobacktothesavedstate1->isEnabled());
}

// A crop is undone together with its content; annotations come back as they were, as copies.
TEST(Undo, RestoresBoxesAndAnnotationsWithTheContent) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  TPageRec& p = form.pages[0];
  AddAnnotation(form, p, u"/Yes");
  AddAnnotation(form, p, u"/Off");
  p.selcomment = 2;
  Edit(form, 0, "full page");

  // A command crops the page, removes an annotation and takes its own snapshot afterwards.
  SetPageContent(p, "cropped");
  p.cropbox = TPageBox{10, 10, 100, 100};
  p.hascropbox = true;
  p.mediabox = TPageBox{0, 0, 300, 300};
  FreeAcom((*p.annots)[1]);
  p.annots->Delete(1);
  (*p.annots)[0].text = u"changed";
  p.selcomment = 0;
  form.SaveForUndo(1);

  Undo(form);
  EXPECT_EQ(PageContent(p), "full page");
  EXPECT_FALSE(p.hascropbox);
  EXPECT_FLOAT_EQ(p.mediabox.x2, 612);
  ASSERT_EQ(p.annots->Count(), 2u);
  EXPECT_EQ((*p.annots)[0].text, u"/Yes") << "the stored level is a copy, not the live record";
  EXPECT_EQ((*p.annots)[1].text, u"/Off");
  ASSERT_EQ((*p.annots)[0].apps->Count(), 1u);
  EXPECT_EQ((*(*p.annots)[0].apps)[0].DataText(), "\1\2\3") << "appearance data is kept";
  EXPECT_EQ(p.selcomment, 2) << "the saved selection is selected again";
}

TEST(Undo, SelectionBeyondTheRestoredAnnotationsHidesThePropertyWindow) {
  Responder responder;
  TMainForm form;
  TAnnotationForm window;
  AnnotationForm = &window;
  AddPages(form, 1);
  TPageRec& p = form.pages[0];
  AddAnnotation(form, p, u"/A");
  p.selcomment = 3;
  Edit(form, 0, "x");
  p.selcomment = 1;
  Edit(form, 0, "y");
  window.show();
  Undo(form);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(p.selcomment, 0);
  AnnotationForm = nullptr;
}

TEST(Undo, PageWithoutDecodedContentShowsMessage53) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  Edit(form, 0, "a");
  Edit(form, 0, "b");
  form.pages[0].contentdecoded = false;
  Undo(form);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, Text(53));
  EXPECT_EQ(responder.messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(PageContent(form.pages[0]), "b");
  EXPECT_EQ(form.undopages.Count(), 1u) << "the entry stays";
}

// A page's levels are made at its first snapshot and move with the page record when the page
// list grows; pages that never took one read as empty levels.
TEST(Undo, LevelsMoveWithTheirPageWhenTheListGrows) {
  Responder responder;
  TMainForm form;
  AddPages(form, 2);
  TPageRec& first = form.pages[0];
  AddAnnotation(form, first, u"/On");
  Edit(form, 0, "one");
  (*first.annots)[0].appearstate = u"/Changed";
  Edit(form, 0, "two");
  AddPages(form, 300);  // the records move
  const TPageRec& untouched = form.pages[1];
  EXPECT_EQ(untouched.undolevels, 0);
  EXPECT_TRUE(untouched.undodata[0].empty());
  EXPECT_EQ(untouched.undoannots[kUndoLevels - 1], nullptr);
  Undo(form);
  const TPageRec& p = form.pages[0];
  EXPECT_EQ(PageContent(p), "one");
  ASSERT_EQ(p.annots->Count(), 1u);
  EXPECT_EQ((*p.annots)[0].text, u"/On");
  EXPECT_TRUE((*p.annots)[0].appearstate.empty()) << "the level holds the record as it was";
  EXPECT_EQ((*(*p.annots)[0].apps)[0].DataText(), "\1\2\3");
}

TEST(Undo, StaleEntriesAndDisabledSnapshotsDoNothing) {
  Responder responder;
  TMainForm form;
  AddPages(form, 1);
  form.nosaveundo = true;
  Edit(form, 0, "a");
  EXPECT_EQ(form.pages[0].undolevels, 0);
  form.nosaveundo = false;
  form.SaveForUndo(0);
  form.SaveForUndo(2);
  EXPECT_EQ(form.pages[0].undolevels, 0);
  *form.undopages.Add() = 7;
  form.RckgngigmachenbiszumgespeichertenZustand1Click();
  EXPECT_EQ(form.undopages.Count(), 1u);
  // ClearAll forgets the undo order with the pages.
  form.ClearAll();
  EXPECT_EQ(form.undopages.Count(), 0u);
}

TEST(PageUpkeep, TextAroundThePageContent) {
  Responder responder;
  TMainForm form;
  AddPages(form, 2);
  SetPageContent(form.pages[1], "0123456789");
  form.pageed->setValue(2);
  form.AddToPageSourceCode(u"\u0141", u"]");
  const TPageRec& p = form.pages[1];
  EXPECT_EQ(PageContent(p), "A0123456789]") << "only the low byte of each unit";
  EXPECT_EQ(p.contentlen, 12);
  EXPECT_TRUE(p.changed);
  EXPECT_EQ(p.undolevels, 1) << "the page was interpreted again";
  EXPECT_TRUE(form.modifieddocument);

  form.pageed->setValue(1);
  form.AddToPageSourceCodeWithoutInterpret(u"q\n", u"Q\n");
  EXPECT_EQ(PageContent(form.pages[0]), "q\npage 1Q\n");
  EXPECT_EQ(form.pages[0].undolevels, 0);

  form.pages[0].contentdecoded = false;
  form.pages.GetObject(0);
  form.AddToPageSourceCode(u"x", u"y");
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, Text(53));
}

TEST(PageUpkeep, InterpretAgainBitmapsAndDroppingInterpretedState) {
  Responder responder;
  TMainForm form;
  AddPages(form, 2);
  form.InterpretPageAgain(2);
  form.InterpretPageAgain(-1);
  form.pages[1].contentdecoded = false;
  form.InterpretPageAgain(1);
  EXPECT_EQ(form.pages[0].undolevels + form.pages[1].undolevels, 0);

  for (uint32_t i = 0; i < 2; ++i) {
    form.pages[i].interpreted = true;
    form.pages[i].cachebit->SetHeight(4);
    form.pages[i].cachebit->SetWidth(4);
  }
  form.DelAllPageBits();
  EXPECT_EQ(form.pages[0].cachebit->Width(), 0);
  EXPECT_EQ(form.pages[0].cachebit->reswidth, 0);
  EXPECT_TRUE(form.pages[0].interpreted) << "the next paint renders from the existing objects";

  TBild* read = form.bilder.Add();
  newdib(read->di, 3, 1, 8);
  TBild* inserted = form.bilder.Add();
  inserted->toinclude = true;
  newdib(inserted->di, 3, 1, 8);
  form.texte.Add();
  form.pages[1].cachebit->SetWidth(4);
  form.deinterpretall();
  EXPECT_EQ(form.texte.Count(), 0u);
  EXPECT_FALSE(form.pages[0].interpreted);
  EXPECT_EQ(form.pages[1].cachebit->Width(), 0);
  EXPECT_EQ(form.bilder[0].di.poi, nullptr) << "a picture read from the file is decoded again when needed";
  EXPECT_NE(form.bilder[1].di.poi, nullptr) << "an inserted picture keeps its bitmap";
}
