// A page's content held packed: every read and change afterwards sees the right bytes, a buffer
// another record holds stays whole, and the save writes the packed bytes of a changed page as
// the page's content.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A content that packs well but not to nothing, as a page's does.
std::vector<uint8_t> PackedContentBytes() {
  std::string s;
  for (int i = 0; i < 3000; ++i) s += "BT /F1 12 Tf " + std::to_string(i % 97) + " " + std::to_string(i) + " Td (w) Tj ET\r\n";
  return {s.begin(), s.end()};
}

std::vector<uint8_t> PcBytes(const TPageContent& c) { return {c.begin(), c.end()}; }

}  // namespace

// After Pack, each way of reading or changing the content: what it then holds, and whether it
// stays packed (only reads that keep nothing do).
TEST(PackedContent, ReadsAndChangesAfterPacking) {
  const std::vector<uint8_t> original = PackedContentBytes();
  std::vector<uint8_t> appended = original;
  appended.push_back('Q');
  const std::vector<uint8_t> other = {'q', ' ', 'Q'};
  const struct {
    const char* what;
    std::function<void(TPageContent&)> act;
    const std::vector<uint8_t>& after;
    bool stayspacked;
  } cases[] = {
      {"size and empty", [](TPageContent& c) { EXPECT_FALSE(c.empty()); }, original, true},
      {"a read that keeps nothing", [&](TPageContent& c) { EXPECT_EQ(*c.Peek(), original); }, original, true},
      {"a read", [&](TPageContent& c) { EXPECT_EQ(c[5], original[5]); }, original, false},
      {"a change in place", [](TPageContent& c) { c.Mutable().push_back('Q'); }, appended, false},
      {"the interpreter's buffer", [](TPageContent& c) { static_cast<std::vector<uint8_t>&>(c).push_back('Q'); },
       appended, false},
      {"new bytes", [&](TPageContent& c) { c = other; }, other, false},
      {"new bytes from a range", [&](TPageContent& c) { c.assign(other.begin(), other.end()); }, other, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TPageContent c;
    c = original;
    ASSERT_TRUE(c.Pack());
    ASSERT_TRUE(c.Packed());
    EXPECT_EQ(c.size(), original.size());
    k.act(c);
    EXPECT_EQ(c.Packed(), k.stayspacked);
    EXPECT_EQ(c.PackedBytes() != nullptr, k.stayspacked);
    EXPECT_EQ(c.size(), k.after.size());
    EXPECT_EQ(PcBytes(c), k.after);
  }
}

// A search in pieces sees every byte in order, held packed or not: each piece after the first
// starts with the last `overlap` bytes of the one before, only the final one is marked last, a
// stop ends the walk, and a packed content stays packed.
TEST(PackedContent, FindInPiecesSeesEveryByteOnce) {
  std::string s;
  for (int i = 0; i < 24000; ++i) s += "BT /F" + std::to_string(i % 13) + " 12 Tf " + std::to_string(i) + " 0 Td (w) Tj ET\r\n";
  const std::vector<uint8_t> original(s.begin(), s.end());
  ASSERT_GT(original.size(), size_t{3} << 18);  // several pieces
  constexpr size_t kOverlap = 5;
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "whole");
    TPageContent c;
    c = original;
    if (packed) {
      ASSERT_TRUE(c.Pack());
    }
    std::string joined;
    int pieces = 0, lasts = 0;
    EXPECT_FALSE(c.FindInPieces(kOverlap, [&](std::string_view piece, bool last) {
      if (pieces++ > 0) {
        EXPECT_GE(piece.size(), kOverlap);
        EXPECT_EQ(piece.substr(0, kOverlap), std::string_view(joined).substr(joined.size() - kOverlap));
        piece.remove_prefix(kOverlap);
      }
      joined += piece;
      lasts += last;
      return false;
    }));
    EXPECT_EQ(joined, s);
    EXPECT_EQ(lasts, 1);
    EXPECT_EQ(pieces > 1, packed);
    EXPECT_EQ(c.Packed(), packed);
    int seen = 0;
    EXPECT_TRUE(c.FindInPieces(kOverlap, [&](std::string_view, bool) { return ++seen == 1; }));
    EXPECT_EQ(seen, 1);
  }
}

// The packed bytes are the writer's packing of the content (zlib's default level), which the save
// writes as they are; they unpack to the content.
TEST(PackedContent, PackedBytesAreTheWritersPacking) {
  const std::vector<uint8_t> original = PackedContentBytes();
  TPageContent c;
  c = original;
  ASSERT_TRUE(c.Pack());
  std::vector<uint8_t> expected(compressBound(static_cast<uLong>(original.size())));
  uLongf n = static_cast<uLongf>(expected.size());
  ASSERT_EQ(compress2(expected.data(), &n, original.data(), static_cast<uLong>(original.size()), Z_DEFAULT_COMPRESSION),
            Z_OK);
  expected.resize(n);
  ASSERT_NE(c.PackedBytes(), nullptr);
  EXPECT_EQ(*c.PackedBytes(), expected);
  EXPECT_LT(c.PackedBytes()->size(), original.size() / 4);
}

// A buffer another page shows is not packed (that would free nothing); a packed content shared
// afterwards reads the same on both, and a change of one never shows on the other.
TEST(PackedContent, SharingAndPacking) {
  const std::vector<uint8_t> original = PackedContentBytes();
  TPageContent a, b, empty;
  a = original;
  b.ShareWith(a);
  EXPECT_FALSE(a.Pack());
  EXPECT_FALSE(a.Packed());
  EXPECT_EQ(a.data(), b.data());
  EXPECT_FALSE(empty.Pack()) << "nothing to pack";

  b.clear();
  ASSERT_TRUE(a.Pack());
  b.ShareWith(a);
  EXPECT_TRUE(a.Shared());
  EXPECT_TRUE(b.Packed());
  b.Mutable().push_back('Q');
  EXPECT_EQ(b.size(), original.size() + 1);
  EXPECT_TRUE(a.Packed());
  EXPECT_EQ(PcBytes(a), original);
}

// Packed at the fastest level (a content the save does not write anew): read back the same, but
// not offered to the writer as its bytes.
TEST(PackedContent, PackedFastIsNotTheWritersPacking) {
  const std::vector<uint8_t> original = PackedContentBytes();
  TPageContent c;
  c = original;
  ASSERT_TRUE(c.Pack(false));
  EXPECT_TRUE(c.Packed());
  EXPECT_EQ(c.PackedBytes(), nullptr);
  EXPECT_EQ(c.size(), original.size());
  EXPECT_EQ(*c.Peek(), original);
  EXPECT_EQ(PcBytes(c), original);
}

// A changed page whose content is held packed is saved with those bytes: reopened, the page
// reads the content it held; one packed at the fastest level, and one changed again after
// packing, are saved as they are then.
TEST(PackedContent, SavedPagesReadAsTheyWereHeld) {
  testsupport::TempDir dir;
  const std::filesystem::path source = dir / "three.pdf";
  std::vector<std::string> objects = testsupport::PagesWith({"6 0 R", "7 0 R", "8 0 R"});
  objects.push_back(testsupport::LengthStream("0 0 m 10 10 l S"));
  objects.push_back(testsupport::LengthStream("0 0 10 10 re f"));
  objects.push_back(testsupport::LengthStream("5 5 10 10 re f"));
  testsupport::WriteBytes(source, minipdf::Build(objects));
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_EQ(doc.pages.Count(), 3u);
  const std::vector<uint8_t> bytes = PackedContentBytes();
  const std::string held(bytes.begin(), bytes.end());
  for (uint32_t p = 0; p < 3; ++p) {
    testsupport::SetPageContent(doc.pages[p], held);
    doc.pages[p].changed = true;
    ASSERT_TRUE(doc.pages[p].content.Pack(/*assaved=*/p != 2));
  }
  std::vector<uint8_t>& changed = doc.pages[1].content.Mutable();
  changed.insert(changed.begin(), {'q', ' '});
  doc.pages[1].contentlen += 2;
  const std::filesystem::path saved = testsupport::SaveCheckedCopy(doc, dir / "saved.pdf");
  EXPECT_TRUE(doc.pages[0].content.Packed()) << "the save reads it without unpacking it for good";

  testsupport::TRecordingDocument reopened;
  ASSERT_TRUE(reopened.openthePDFnow(saved));
  ASSERT_EQ(reopened.pages.Count(), 3u);
  // The loader ends each stream it reads with a line end.
  EXPECT_EQ(testsupport::PageContent(reopened.pages[0]), held + "\n");
  EXPECT_EQ(testsupport::PageContent(reopened.pages[1]), "q " + held + "\n");
  EXPECT_EQ(testsupport::PageContent(reopened.pages[2]), held + "\n");
}
