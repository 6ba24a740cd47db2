// An annotation record's texts: the entry texts (one pointer each) give back what was put in,
// byte for byte, and copies of records — the undo store's and the list's when it grows — share
// nothing with their source.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "annotations/Comment.h"
#include "annotations/CommentTexts.h"
#include "annotations/EntryText.h"

using namespace vellumor;

namespace {

// Texts an entry can hold: empty, one unit, a zero unit inside, surrogate pairs, a long script.
const std::vector<std::u16string>& RecordSampleTexts() {
  static const std::vector<std::u16string> texts = {
      u"",
      u"/",
      std::u16string(u"a\0b", 3),
      u"/Off",
      u"\U0001F600 \u00e9 \u2013",
      std::u16string(70000, u'x') + u"AFSimple_Calculate",
  };
  return texts;
}

// A distinct text for member k of a record, so a field copied into the wrong place shows.
std::u16string RecordTextFor(size_t k) {
  return u"value " + std::u16string(1, static_cast<char16_t>(u'A' + k)) + u"\r\n)";
}

void FillRecordTexts(TComment& c) {
  size_t k = 0;
  for (auto m : kCommentStrings) c.*m = RecordTextFor(k++);
  for (auto m : kCommentEntryTexts) c.*m = RecordTextFor(k++);
}

void ExpectRecordTexts(const TComment& c, const char* what) {
  size_t k = 0;
  for (auto m : kCommentStrings) EXPECT_EQ(c.*m, RecordTextFor(k++)) << what << " member " << k - 1;
  for (auto m : kCommentEntryTexts) EXPECT_EQ((c.*m).view(), RecordTextFor(k++)) << what << " member " << k - 1;
}

}  // namespace

TEST(AnnotationRecord, EntryTextsGiveBackWhatTheyHold) {
  for (const std::u16string& s : RecordSampleTexts()) {
    SCOPED_TRACE(s.size());
    TEntryText t = s;
    EXPECT_EQ(t.size(), s.size());
    EXPECT_EQ(t.empty(), s.empty());
    EXPECT_EQ(t.str(), s);
    EXPECT_TRUE(t == s);
    EXPECT_EQ(std::u16string(t.begin(), t.end()), s);

    TEntryText copy = t;  // shares the block; the source may change or go
    if (!s.empty()) {
      EXPECT_EQ(copy.data(), t.data());
    }
    t = u"other";
    EXPECT_EQ(copy.str(), s);
    TEntryText assigned;
    assigned = copy;
    copy.clear();
    EXPECT_EQ(assigned.str(), s);
    EXPECT_TRUE(copy.empty());

    TEntryText moved = std::move(assigned);
    EXPECT_EQ(moved.str(), s);
    EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    moved = moved;                  // self-assignment keeps the text
    EXPECT_EQ(moved.str(), s);

    // The block goes with its last holder, whichever that is.
    {
      TEntryText a = s, b = a, c;
      c = b;
      a.clear();
      b = u"other";
      EXPECT_EQ(c.str(), s);
      c = c;
      EXPECT_EQ(c.str(), s);
    }

    TEntryText grown = s;
    grown += u"+";
    EXPECT_EQ(grown.str(), s + u"+");
    grown = u"";
    EXPECT_TRUE(grown.empty());
    EXPECT_EQ(grown.data()[0], u'\0');  // an empty text still reads as a terminated string
  }
}

// Every text of a record goes into a copy, and the copy owns it: changing or releasing the
// source leaves the copy as it was.
TEST(AnnotationRecord, CopyTakesEveryTextAndSharesNone) {
  TComment source;
  TCommentBindings bindings;
  CreateCommentLists(source, bindings);
  FillRecordTexts(source);
  TComment copy;
  CopyComment(source, copy, false, bindings);
  ExpectRecordTexts(copy, "copy");

  for (auto m : kCommentStrings) (source.*m).clear();
  for (auto m : kCommentEntryTexts) source.*m = u"changed";
  ExpectRecordTexts(copy, "after the source changed");
  FreeAcom(source);
  ExpectRecordTexts(copy, "after the source was released");
  EXPECT_TRUE(source.dastring.empty());
  EXPECT_TRUE(source.text.empty());
}

// Records move when their list grows and when one is inserted or deleted before them: their
// texts move with them.
TEST(AnnotationRecord, RecordsKeepTheirTextsWhenTheListMoves) {
  TComment* current = nullptr;
  TDynaArray<TComment> list(&current);
  list.SetBufferSize(2);
  const TCommentBindings bindings;
  for (int i = 0; i < 40; ++i) {
    TComment* c = list.Add();
    ASSERT_NE(c, nullptr);
    CreateCommentLists(*c, bindings);
    FillRecordTexts(*c);
    // Each record's own mark, in a full string and in an entry text.
    c->appearstate = u"/S" + std::u16string(static_cast<size_t>(i), u'x');
    c->text = c->appearstate.str();
  }
  ASSERT_NE(list.Insert(0), nullptr);
  list.Delete(5);  // the record added fifth
  list.Change(1, 39);
  ASSERT_EQ(list.Count(), 40u);
  EXPECT_TRUE(list[0].appearstate.empty());
  std::vector<size_t> lengths;
  for (uint32_t i = 1; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    const TComment& c = list[i];
    EXPECT_EQ(c.dastring.view(), RecordTextFor(kCommentStrings.size() + 9));
    EXPECT_EQ(c.text, c.appearstate.str());
    ASSERT_TRUE(c.appearstate.starts_with(u"/S"));
    lengths.push_back(c.appearstate.size() - 2);
  }
  std::sort(lengths.begin(), lengths.end());
  std::vector<size_t> expected;
  for (size_t i = 0; i < 40; ++i)
    if (i != 4) expected.push_back(i);
  EXPECT_EQ(lengths, expected);
  for (uint32_t i = 0; i < list.Count(); ++i) FreeAcom(list[i]);
}

// An appearance record keeps its content in a block of its own and its /Matrix apart unless it
// is the identity: a copy (the undo store's) and a record moved by its list's growth give back
// the same bytes and matrix, and a copy keeps them when the source changes or goes.
TEST(AnnotationRecord, AppearanceContentAndMatrixSurviveCopiesAndMoves) {
  struct Case {
    const char* name;
    std::string content;
    TMatrixx matrix;
  };
  const Case cases[] = {
      {"empty, identity", "", IdentityMatrix()},
      {"zero byte inside, turned", std::string("q\0Q", 3), TMatrixx{0, 1, -1, 0, 20, 0}},
      {"long, moved", std::string(70000, 'x'), TMatrixx{1, 0, 0, 1, 5, -6}},
      {"set to the identity again", "BT ET", IdentityMatrix()},
  };
  TAppearanceEntry* current = nullptr;
  const TCommentBindings bindings{nullptr, nullptr, nullptr, &current, nullptr, nullptr};
  TComment source;
  CreateCommentLists(source, bindings);
  for (const Case& c : cases) {
    TAppearanceEntry* e = source.apps->Add();  // grows one record at a time: the earlier ones move
    ASSERT_NE(e, nullptr);
    e->SetMatrix(TMatrixx{2, 0, 0, 2, 0, 0});
    e->SetMatrix(c.matrix);
    e->SetData(c.content);
  }
  auto expect = [&](const TComment& record, const char* what) {
    ASSERT_EQ(record.apps->Count(), std::size(cases)) << what;
    for (uint32_t k = 0; k < record.apps->Count(); ++k) {
      SCOPED_TRACE(std::string(what) + ": " + cases[k].name);
      const TAppearanceEntry& e = (*record.apps)[k];
      EXPECT_EQ(e.DataText(), cases[k].content);
      EXPECT_EQ(e.DataSize(), static_cast<int32_t>(cases[k].content.size()));
      const TMatrixx m = e.Matrix(), want = cases[k].matrix;
      EXPECT_EQ(std::vector<float>({m.a, m.b, m.c, m.d, m.e, m.f}),
                std::vector<float>({want.a, want.b, want.c, want.d, want.e, want.f}));
    }
  };
  expect(source, "source");
  TComment copy;
  CopyComment(source, copy, false, bindings);
  expect(copy, "copy");
  for (uint32_t k = 0; k < source.apps->Count(); ++k) {
    (*source.apps)[k].SetData(std::string_view("changed"));
    (*source.apps)[k].SetMatrix(TMatrixx{3, 0, 0, 3, 0, 0});
  }
  expect(copy, "after the source changed");
  FreeAcom(source);
  expect(copy, "after the source was released");
  FreeAcom(copy);
}
