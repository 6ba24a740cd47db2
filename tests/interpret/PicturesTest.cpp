// Pictures made by the interpreter: "Do" for image and form XObjects with their boxes, forms
// split into the content (self-reference and depth bound), and inline images with their
// dictionaries, end marks, pre-filters and placement.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "core/PdfFile.h"
#include "interpret/InlineImageDict.h"
#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

// Checks how pictures get from a content stream into the object list. XObject tests register
// records with AddPicture, run Do operators and compare the placed objects, including forms whose
// own content is spliced in and interpreted. Inline image tests first read dictionaries on their
// own through ReadInlineImageDict, then run whole BI to EI sequences and look at the decoded
// bitmap, its palette and its place. State is shared through the harness: records, hidden
// properties and option callbacks must be set before the Run that uses them.
TBild& AddPicture(InterpretHarness& h, const char16_t* name, bool form) {
  TBild* b = h.pictures.Add();
  b->picpages = InterpretHarness::Uses({{1, name}});
  b->isform = form;
  b->isimage = !form;
  return *b;
}

// Makes a zlib stream for Flate test data. The buffer first gets the worst-case size from
// compressBound; compress then sets len to the bytes written, and the resize cuts off the rest so
// that no zero bytes follow the stream.
std::string Deflate(const std::string& raw) {
  uLongf len = compressBound(raw.size());
  std::string out(len, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  out.resize(len);
  return out;
}

// Writes two hex digits per byte and the closing > that ends ASCIIHex data: "A" becomes "41>".
// Reading the bytes as unsigned char matters, since a negative value from 0x80 upwards would index
// outside the digits.
std::string Hex(const std::string& raw) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

}  // namespace

TEST(XObjects, DoPlacesPicturesByTheirBoxes) {
  InterpretHarness h;
  AddPicture(h, u"/Im1", false);
  TBild& form = AddPicture(h, u"/Fm1", true);
  form.bbox[0] = 10, form.bbox[1] = 0, form.bbox[2] = 210, form.bbox[3] = 100;
  h.Run("q 100 0 0 50 10 20 cm /Im1 Do Q q 0 100 -50 0 200 300 cm /Im1 Do Q /Fm1 Do /Nope Do");
  const auto pics = h.Kind(kObjPicture);
  ASSERT_EQ(pics.size(), 4u);
  EXPECT_EQ(pics[3]->bildnr, -2);  // a name no picture has
  struct Expect {
    float xp, yp, xw, yh, alpha;
    // The second matrix maps the unit square to x = 200 - 50v and y = 300 + 100u. Its box
    // therefore runs from 150 to 200 and from 300 to 400, turned by 90 degrees, which gives 150,
    // 300, 50, 100. The form has no matrix of its own here and takes its place from the bbox: 210
    // - 10 = 200 wide.
    int32_t bildnr;
  } expect[] = {{10, 20, 100, 50, 0, 0}, {150, 300, 50, 100, 90, 0}, {10, 0, 200, 100, 0, 1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(pics[i]->xp, expect[i].xp);
    EXPECT_FLOAT_EQ(pics[i]->yp, expect[i].yp);
    EXPECT_FLOAT_EQ(pics[i]->xw, expect[i].xw);
    EXPECT_FLOAT_EQ(pics[i]->yh, expect[i].yh);
    EXPECT_NEAR(pics[i]->alpha, expect[i].alpha, 1e-3);
    EXPECT_EQ(pics[i]->bildnr, expect[i].bildnr);
  }
  EXPECT_EQ(pics[0]->textcommand, u"/Im1");
  ASSERT_FALSE(h.messages.empty());
  // An unknown name still makes an object above, but it is also reported, and the message carries
  // the name.
  EXPECT_NE(h.messages.back().find(u"/Nope"), std::u16string::npos);
}

// Covers two ways of hiding: the picturevisible callback for a picture itself, and
// hiddenproperties for the marked section around a Do.
TEST(XObjects, HiddenPicturesMakeNoObjects) {
  InterpretHarness h;
  TBild& pic = AddPicture(h, u"/Im1", false);
  pic.ocposssetted = true;
  pic.ocprops.ocgs = std::make_unique<TDynaArray<TOCGroup>>();
  TProperty* p = h.properties.Add();
  p->pages = InterpretHarness::Uses({{1, u"/OC1"}});
  // hiddenproperties holds indexes into h.properties, counted from zero; 0 is the record just
  // added.
  h.hiddenproperties = {0};
  h.options.picturevisible = [](int32_t) { return false; };
  h.Run("/Im1 Do /OC /OC1 BDC 0 0 m 1 1 l S EMC");
  EXPECT_TRUE(h.Kind(kObjPicture).empty());
  h.options.picturevisible = [](int32_t) { return true; };
  // With the picture visible again, just the middle Do lies in the hidden section, so two of the
  // three make objects. The last one also shows that EMC ends the hiding.
  h.Run("/Im1 Do /OC /OC1 BDC /Im1 Do EMC /Im1 Do");
  EXPECT_EQ(h.Kind(kObjPicture).size(), 2u);
}

TEST(XObjects, SplitFormsBecomeContentUnderTheNestingBounds) {
  // Forms /F0 .. /F59, each drawing a line and naming the next; /Self names itself.
  InterpretHarness h;
  for (int i = 0; i < 60; ++i) {
    // Two digits are always written, so that i = 7 gives /F07 and matches the %02d in the content
    // of the form before it.
    const std::u16string name = {u'/', u'F', static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)};
    TBild& f = AddPicture(h, name.c_str(), true);
    char next[32];
    std::snprintf(next, sizeof next, "0 0 m 1 1 l S /F%02d Do", i + 1);
    // The text goes in without its closing zero byte, which would otherwise become part of the
    // content.
    f.formpoi.assign(next, next + std::strlen(next));
  }
  TBild& self = AddPicture(h, u"/Self", true);
  const std::string selfcontent = "0 0 m 2 2 l S /Self Do";
  self.formpoi.assign(selfcontent.begin(), selfcontent.end());
  // The callback gets a zero-based picture number and returns that form's content bytes. Without
  // it, the form in DoPlacesPicturesByTheirBoxes stays a picture.
  h.options.splitform = [&h](int32_t b) { return &h.pictures[static_cast<uint32_t>(b)].formpoi.Mutable(); };

  h.Run("/Self Do 5 5 m 6 6 l S");
  EXPECT_EQ(h.Kinds(), "PIP");  // the form's line, itself again as a picture, the page's line
  // Splitting puts the form's bytes into the page content itself, so the form's line can be found
  // there after the run.
  EXPECT_NE(std::string(h.content.begin(), h.content.end()).find("2 2 l S"), std::string::npos);

  h.Run("/F00 Do");
  // Forty forms deep are split; the forty-first stays a picture object.
  EXPECT_EQ(h.Paths().size(), 40u);
  // /F00 to /F39 give one path each. The Do for /F40 is met at the bound and is kept as the single
  // picture.
  ASSERT_EQ(h.Kind(kObjPicture).size(), 1u);
  EXPECT_EQ(h.Kind(kObjPicture)[0]->textcommand, u"/F40");

  // Two records of one form object (the page's and a form's resource): still itself.
  AddPicture(h, u"/A", true);
  AddPicture(h, u"/B", true);
  // Both records are fetched by index after the second one was added, so no reference is held
  // while the list grows.
  TBild& first = h.pictures[h.pictures.Count() - 2];
  TBild& second = h.pictures[h.pictures.Count() - 1];
  // The two records share object number 9 and name each other. /A is split, but /B inside it
  // counts as the same form although its name and record differ, so it stays a picture instead of
  // starting an endless exchange.
  first.obj = second.obj = 9;
  first.formpoi.assign({'/', 'B', ' ', 'D', 'o'});
  second.formpoi.assign({'/', 'A', ' ', 'D', 'o'});
  h.Run("/A Do");
  ASSERT_EQ(h.Kind(kObjPicture).size(), 1u);
  EXPECT_EQ(h.Kind(kObjPicture)[0]->textcommand, u"/B");

  // Siblings are no nesting: the same form twice in a row is split twice.
  h.pictures[59].formpoi.assign({'0', ' ', '0', ' ', 'm', ' ', '1', ' ', '1', ' ', 'l', ' ', 'S'});
  // /F59 is record 59 because the numbered forms were added first, and its new content draws a
  // line and names no further form. If the first split still counted as open, the second Do would
  // give "PIP" or "PI" instead of two paths.
  h.Run("/F59 Do /F59 Do");
  EXPECT_EQ(h.Kinds(), "PP");
}

TEST(InlineImages, DictionaryKeysAndAbbreviations) {
  struct Case {
    const char* name;
    std::string dict;
    // Holds the case's own expectations. It runs only after the dictionary was read successfully.
    std::function<void(const TInlineImageDict&)> check;
  } cases[] = {
      {"abbreviated keys", "/W 4 /H 2 /BPC 8 /CS /RGB /F [/AHx /Fl] /DP << /Predictor 15 /Columns 4 /Colors 3 >> ID",
       [](const TInlineImageDict& d) {
         EXPECT_EQ(d.width, 4);
         EXPECT_EQ(d.height, 2);
         EXPECT_EQ(d.components, 3);
         EXPECT_EQ(d.filters, (std::vector<std::string>{"/AHx", "/Fl"}));
         EXPECT_EQ(d.filterkind, 2);
         EXPECT_EQ(d.predictor, 15);
         EXPECT_EQ(d.precolumns, 4);
         EXPECT_EQ(d.precolors, 3);
       }},
      {"full keys", "/Width 3 /Height 5 /BitsPerComponent 1 /ColorSpace /DeviceCMYK /Filter /RunLengthDecode ID",
       [](const TInlineImageDict& d) {
         EXPECT_EQ(d.bpc, 1);
         EXPECT_EQ(d.components, 4);
         EXPECT_EQ(d.filterkind, 5);
       }},
      {"image mask with an inverted decode", "/IM true /D [1 0] /W 1 /H 1 ID",
       [](const TInlineImageDict& d) {
         EXPECT_TRUE(d.imagemask);
         EXPECT_TRUE(d.invert);
       }},
      {"BlackIs1 twice cancels out", "/BlackIs1 true /DP << /K -1 /BlackIs1 true >> ID",
       [](const TInlineImageDict& d) {
         // Each true flips the flag, wherever the key stands: false to true in the outer
         // dictionary, back to false in /DP.
         EXPECT_FALSE(d.invert);
         EXPECT_EQ(d.k, -1);
       }},
      {"indexed with a hex lookup", "/CS [/I /RGB 1 <FF0000 00FF00>] ID",
       [](const TInlineImageDict& d) {
         EXPECT_TRUE(d.indexed);
         EXPECT_EQ(d.hival, 1);
         // Bytes per palette entry. A highest index of 1 means two entries, so the lookup holds 2
         // * 3 = 6 bytes.
         EXPECT_EQ(d.palettebase, 3);
         EXPECT_EQ(d.palette, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
       }},
      {"indexed with a literal lookup", "/CS /I [/G 2 (a\\101\\))] ID",
       [](const TInlineImageDict& d) {
         EXPECT_TRUE(d.indexed);
         // The doubled backslashes are C++ escapes. The reader sees (a\101\)), where \101 is octal
         // for 65, the letter A, and \) is a bracket that does not end the string. Three gray
         // entries of one byte result.
         EXPECT_EQ(d.palette, (std::vector<uint8_t>{'a', 'A', ')'}));
       }},
      {"a named colour space", "/CS /Cs7 ID",
       [](const TInlineImageDict& d) {
         EXPECT_EQ(d.colorspacename, "/Cs7");
         EXPECT_EQ(d.components, 1);
       }},
      {"an unknown key is passed over alone", "/Foo /W 7 ID", [](const TInlineImageDict& d) { EXPECT_EQ(d.width, 7); }},
      {"an image mask needs no /BPC", "/W 1 /H 1 /IM true ID",
       [](const TInlineImageDict& d) {
         EXPECT_TRUE(d.imagemask);
         EXPECT_EQ(d.bpc, 1);
         // One pixel of one bit still fills a whole byte, as rows are padded to bytes.
         EXPECT_EQ(InlineImageExpectedSize(d), 1);
       }},
      // Both forms of a key: the full one counts wherever it stands, as in Poppler and MuPDF.
      {"a full key after its abbreviation", "/W 2 /Width 4 /H 3 ID",
       [](const TInlineImageDict& d) { EXPECT_EQ(d.width, 4); }},
      {"a full key before its abbreviation", "/Width 4 /W 2 /F /Fl /Filter /DCT /D [1 0] /Decode [0 1] ID",
       [](const TInlineImageDict& d) {
         EXPECT_EQ(d.width, 4);
         EXPECT_EQ(d.filters, (std::vector<std::string>{"/DCT"}));
         // /D [1 0] alone would invert; the later full key /Decode [0 1] replaces it.
         EXPECT_FALSE(d.invert);
       }},
      {"ID inside a filter array ends the dictionary", "/F [/Fl ID", [](const TInlineImageDict& d) {
         EXPECT_EQ(d.filters, (std::vector<std::string>{"/Fl"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPdfFile f;
    std::vector<uint8_t> bytes(c.dict.begin(), c.dict.end());
    // A blank follows ID, as it does in a content stream, where it parts the operator from the
    // image data.
    bytes.push_back(' ');
    // The reader works on the bytes without owning them. They are declared before swap, so they
    // are destroyed after it.
    TBufferSwap swap(f, bytes.data(), static_cast<int32_t>(bytes.size()));
    TInlineImageDict d;
    ASSERT_TRUE(ReadInlineImageDict(f, d));
    c.check(d);
  }
  // A dictionary that never reaches "ID" is no image.
  TPdfFile f;
  // The text ends inside the filter array, so the reader has to stop at the end of the buffer both
  // there and in the dictionary around it.
  const std::string open = "/W 1 /H 1 /F [/Fl";
  TBufferSwap swap(f, reinterpret_cast<const uint8_t*>(open.data()), static_cast<int32_t>(open.size()));
  TInlineImageDict d;
  EXPECT_FALSE(ReadInlineImageDict(f, d));
}

TEST(InlineImages, DataEndMarksAndPlacement) {
  // 20 + 4 + 40 bytes are exactly the 8 * 8 samples of the first case. A search for the end mark
  // would stop at byte 21 and lose the rest.
  const std::string gray64 = std::string(20, 'x') + "\nEI " + std::string(40, 'y');  // 64 bytes holding "EI "
  const std::string samples = "\x01\x02\x03\x04\x05\x06";
  // Red is in the low byte: 1 + 512 + 196608 = 197121 for the samples 1, 2, 3.
  constexpr int64_t kRgb = 1 + 2 * 256 + 3 * 65536;  // the first RGB pixel
  struct Case {
    const char* name;
    std::string content;
    size_t pictures;
    int32_t width;
    int64_t pixel;  // the top left pixel of the first picture; -1 not checked
  } cases[] = {
      {"unfiltered data taken by size even with EI inside", "BI /W 8 /H 8 /BPC 8 /CS /G ID " + gray64 + " EI 0 0 m 1 1 l S", 1,
       8, 'x'},
      {"Flate samples", "BI /W 2 /H 1 /BPC 8 /CS /RGB /F /Fl ID " + Deflate(samples) + "\nEI", 1, 2, kRgb},
      {"hex before Flate: hex is a pre-filter", "BI /W 2 /H 1 /BPC 8 /CS /RGB /F [/AHx /Fl] ID " + Hex(Deflate(samples)) + " EI",
       1, 2, kRgb},
      {"Flate before hex: both are pre-filters", "BI /W 2 /H 1 /BPC 8 /CS /RGB /F [/Fl /AHx] ID " + Deflate(Hex(samples)) + " EI",
       1, 2, kRgb},
      {"RunLength is no image filter", "BI /W 2 /H 1 /BPC 8 /CS /RGB /F /RL ID \x05" + samples + "\x80 EI", 1, 2, kRgb},
      {"Flate that stops early keeps its rows", "BI /W 2 /H 2 /BPC 8 /CS /RGB /F /Fl ID " + Deflate(samples) + " EI", 1, 2, kRgb},
      {"too few data for an unfiltered image", "BI /W 8 /H 8 /BPC 8 ID abc EI 0 0 m 1 1 l S", 0, 0, -1},
      {"a size past the pixel bound", "BI /W 100000 /H 100000 /BPC 8 ID abc EI", 0, 0, -1},
      {"no width", "BI /H 1 /BPC 8 ID a EI", 0, 0, -1},
      {"JPX is not supported", "BI /W 1 /H 1 /BPC 8 /F /JPXDecode ID abc EI", 0, 0, -1},
      {"JPEG data that are none", "BI /W 1 /H 1 /BPC 8 /F /DCT ID abc EI", 0, 0, -1},
      {"an end mark with a form feed after a blank", "BI /W 1 /H 1 /BPC 8 /F /AHx ID 41 EI\f0 0 m 1 1 l S", 1, 1, 'A'},
      {"no end mark: the data run to the end", "BI /W 1 /H 1 /BPC 8 /F /AHx ID 41", 1, 1, 'A'},
      {"no ID", "BI /W 1 /H 1 /BPC 8", 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterpretHarness h;
    std::vector<std::u16string> status;
    h.options.status = [&status](const std::u16string& line) { status.push_back(line); };
    h.Run(c.content);
    const auto pics = h.Kind(kObjPicture);
    ASSERT_EQ(pics.size(), c.pictures);
    // Content after the image is read as content again.
    if (c.content.find(" m 1 1 l S") != std::string::npos) {
      // This also holds for the image refused for too few data: its bytes are passed over up to
      // EI, and the path after it is still drawn.
      EXPECT_EQ(h.Paths().size(), 1u);
    }
    if (c.content.find("JPX") != std::string::npos) {
      ASSERT_EQ(status.size(), 1u);
      EXPECT_NE(status[0].find(u"/JPXDecode"), std::u16string::npos);
    }
    // Cases without a picture end here, after the path and status checks that apply to them too.
    if (pics.empty()) continue;
    // An inline image has no record in h.pictures and is marked with -1, unlike the -2 of an
    // unknown XObject name. Its position is 0 because the contents in this table start with BI.
    EXPECT_EQ(pics[0]->bildnr, -1);
    EXPECT_EQ(pics[0]->streampos, 0);
    ASSERT_TRUE(pics[0]->bilddi);
    EXPECT_EQ(DibWidth(*pics[0]->bilddi), c.width);
    if (c.pixel >= 0) {
      // For gray images getpixel gives the sample itself, such as 'x' or 'A'; for RGB images it
      // gives the packed colour.
      EXPECT_EQ(getpixel(*pics[0]->bilddi, 0, 0), static_cast<uint32_t>(c.pixel));
    }
  }
}

TEST(InlineImages, IndexedImagesTakeTheirLookupTable) {
  InterpretHarness h;
  TTColor* cs = h.colors.Add();
  cs->pages = InterpretHarness::Uses({{1, u"/Cs7"}});
  cs->kind = 3;
  // The highest index, not the number of entries: 2 stands for three colours. With four CMYK bytes
  // each, as ikind says, rpal has 12 bytes.
  cs->indexcount = 2;
  cs->ikind = 4;
  cs->rpal = {0, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0};  // black, magenta, cyan
  cs->rpallen = 12;
  // The first image takes its palette from its own dictionary, the second from the space named on
  // the page. Byte 0x40 is 01 in its top two bits, so the one-bit pixels are index 0 and index 1.
  h.Run("BI /W 2 /H 1 /BPC 1 /CS [/I /RGB 1 <FF0000 0000FF>] ID \x40 EI\n"
        "BI /W 2 /H 1 /BPC 8 /CS /Cs7 ID \x01\x02 EI");
  const auto pics = h.Kind(kObjPicture);
  ASSERT_EQ(pics.size(), 2u);
  struct Expect {
    uint32_t index0, index1;
    // RGBQUAD lists blue, green, red: {0, 0, 255, 0} is red and {255, 0, 255, 0} is magenta,
    // converted from CMYK.
    RGBQUAD entry0, entry1;
  } expect[] = {{0, 1, {0, 0, 255, 0}, {255, 0, 0, 0}}, {1, 2, {0, 0, 0, 0}, {255, 0, 255, 0}}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const dib& d = *pics[i]->bilddi;
    ASSERT_TRUE(d.pmi);
    // The image must stay indexed, but the exact depth is left open, so one-bit data may be stored
    // as they are or widened.
    EXPECT_LE(DibBitCount(d), 8);
    EXPECT_EQ(getpixel(d, 0, 0), expect[i].index0);
    EXPECT_EQ(getpixel(d, 1, 0), expect[i].index1);
    for (int k = 0; k < 2; ++k) {
      const RGBQUAD& got = d.pmi->bmiColors[k];
      const RGBQUAD& want = k == 0 ? expect[i].entry0 : expect[i].entry1;
      EXPECT_EQ(got.rgbRed, want.rgbRed) << k;
      EXPECT_EQ(got.rgbGreen, want.rgbGreen) << k;
      EXPECT_EQ(got.rgbBlue, want.rgbBlue) << k;
    }
  }
}

TEST(InlineImages, ObjectFieldsAndDecoderHook) {
  InterpretHarness h;
  TTColor* cs = h.colors.Add();
  cs->pages = InterpretHarness::Uses({{1, u"/Cs7"}});
  cs->kind = 3;
  cs->indexcount = 1;
  cs->ikind = 3;
  cs->rpal = {255, 0, 0, 0, 255, 0};
  cs->rpallen = 6;
  std::vector<TInlineImageDict> seen;
  std::vector<std::string> datas;
  // The arguments are references to the interpreter's own data, so the hook copies them to have
  // them for the checks after the run.
  h.options.decodeimage = [&](const TInlineImageDict& d, std::vector<uint8_t>& data, dib& out) {
    seen.push_back(d);
    datas.emplace_back(data.begin(), data.end());
    newdib(out, d.width, d.height, 8);
    // The bitmap exists by now even for CCITT, so the return value alone decides that no picture
    // is made.
    return d.filterkind != 3;  // a CCITT decoder that gives no pixels
  };
  // Four images in one stream: a stencil mask, a DCT image with a named space, a CCITT image the
  // hook turns down, and one in a hidden section. Two objects remain.
  const std::string content =
      "1 0 0 rg 0 100 -50 0 200 300 cm BI /IM true /D [1 0] /W 1 /H 1 /BPC 1 ID \x80 EI\n"
      "BI /W 2 /H 1 /BPC 1 /CS /Cs7 /F /DCT ID \xFF\xD8 EI\n"
      "BI /W 2 /H 2 /BPC 1 /F /CCF ID abc EI\n"
      "/OC /Hidden BDC BI /W 1 /H 1 /BPC 8 ID z EI EMC";
  TProperty* p = h.properties.Add();
  p->pages = InterpretHarness::Uses({{1, u"/Hidden"}});
  h.hiddenproperties = {0};
  h.Run(content);
  const auto pics = h.Kind(kObjPicture);
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_TRUE(pics[0]->imask);
  EXPECT_TRUE(pics[0]->inverted);
  // A mask is painted in the current fill colour; 1 0 0 rg is red, which sits in the low byte.
  EXPECT_EQ(pics[0]->col2, 0x0000FFu);
  EXPECT_FLOAT_EQ(pics[0]->xp, 150);
  EXPECT_FLOAT_EQ(pics[0]->yp, 300);
  EXPECT_FLOAT_EQ(pics[0]->xw, 50);
  EXPECT_FLOAT_EQ(pics[0]->yh, 100);
  EXPECT_NEAR(pics[0]->alpha, 90, 1e-3);
  // streamend is the byte right after EI, so two bytes back the text reads EI and then the line
  // break.
  EXPECT_EQ(content.substr(static_cast<size_t>(pics[0]->streamend) - 2, 3), "EI\n");
  // The DCT data reach the decoder whole, with the named space's lookup table.
  ASSERT_EQ(seen.size(), 3u);  // the hidden image is not decoded
  // /Cs7 was looked up among the page's colour spaces before the hook was called; the dictionary
  // itself holds just the name.
  EXPECT_EQ(seen[1].palette, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
  EXPECT_EQ(seen[1].palettebase, 3);
  EXPECT_EQ(datas[1], "\xFF\xD8 ");  // the blank before the end mark stays with the data
  EXPECT_EQ(DibWidth(*pics[1]->bilddi), 2);
}
