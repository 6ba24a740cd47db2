// The editor's image commands run on a frame without a window: the built-in kernels' weights,
// one undo point per command, pictures of a new size, turns of the picture and of its floating
// part, cropping, counted colours, the previews' restore, print placement, the user's filter file
// and the JPEG quality the editor leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/PictureEffects.h"
#include "bitmapeditor/PictureGeometry.h"
#include "bitmapeditor/UserFilterFile.h"
#include "images/BitmapUtilities.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A 24-bit picture whose pixel (x, y) is x + 16 y (distinct values, red and green channels).
dib CommandPicture(int w, int h, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      setpixel(d, x, y, bits == 24 ? static_cast<uint32_t>(x + 16 * y) : static_cast<uint32_t>((x + y) % (1 << bits)));
  return d;
}

std::vector<uint32_t> CommandPixels(const dib& d) {
  std::vector<uint32_t> v;
  for (int y = 0; y < DibHeight(d); ++y)
    for (int x = 0; x < DibWidth(d); ++x) v.push_back(getpixel(d, x, y));
  return v;
}

// Marks the rectangle x0..x1, y0..y1 of the frame's mask and finds its outline.
void SelectBox(TPictureFrame& f, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) setpixel(f.seldib, x, y, 1);
  f.UpdateSelddib();
}

struct LoadedFrame {
  explicit LoadedFrame(dib picture) { f.LoadPicture(std::move(picture), u"NONAME"); }
  TPictureFrame f;
};

}  // namespace

// Where each built-in kernel puts its weights: element 5 c + r weighs window column c, row r.
TEST(PictureCommands, BuiltinKernelsWeighTheNeighboursTheCaptionsSay) {
  struct Case {
    const char* item;
    int div, bias;
    std::vector<std::pair<int, int>> weights;  // (element, weight) that must hold
  } cases[] = {
      {"HorizontaleEckenfinden1", 1, 0, {{5 * 1 + 2, -1}, {5 * 3 + 2, 1}, {5 * 2 + 2, 0}, {5 * 3 + 1, 1}}},
      {"VertikaleEckenfinden1", 1, 0, {{5 * 2 + 1, -1}, {5 * 2 + 3, 1}, {5 * 1 + 1, -1}, {5 * 3 + 3, 1}}},
      {"Emboss1", 1, 128, {{5 * 1 + 2, -1}, {5 * 3 + 2, 1}}},
      {"EmbossVertikal1", 1, 128, {{5 * 2 + 1, -1}, {5 * 2 + 3, 1}}},
      {"Eckenhervorheben1", 1, 0, {{12, 9}, {6, -1}, {0, 0}}},
      {"SchwachWeichzeichnen1", 5, 0, {{12, 1}, {6, 0}, {7, 1}, {11, 1}}},
      {"StarkSoften1", 25, 0, {{0, 1}, {24, 1}, {12, 1}}},
      {"Sharpen1", 12, 0, {{12, 20}, {6, -1}, {0, 0}}},
      {"StarkSchrfen1", 36, 0, {{12, 60}, {0, -1}, {24, -1}}},
  };
  for (const Case& c : cases) {
    const auto k = BuiltinKernel(c.item);
    ASSERT_TRUE(k) << c.item;
    EXPECT_EQ(k->fxdiv, c.div) << c.item;
    EXPECT_EQ(k->fxbias, c.bias) << c.item;
    for (const auto& [element, weight] : c.weights)
      EXPECT_EQ(k->fxmatrix[static_cast<size_t>(element)], weight) << c.item << " " << element;
  }
  EXPECT_FALSE(BuiltinKernel("Soften2"));
}

// "Find horizontal" on a picture dark left of column 2 and bright from it: the right neighbour
// counts +1, so the edge shows where the bright side begins.
TEST(PictureCommands, HorizontalEdgeKernelOnAPicture) {
  dib d;
  newdib(d, 5, 3, 24);
  recht_filled(d, 2, 0, 4, 2, 0x505050);
  LoadedFrame t(d);
  ASSERT_TRUE(FrameDibFilter(t.f, *BuiltinKernel("HorizontaleEckenfinden1")));
  EXPECT_EQ(getpixel(t.f.di, 1, 1), 0xF0F0F0u);  // 3 x 0x50 to the right
  EXPECT_EQ(getpixel(t.f.di, 2, 1), 0xF0F0F0u);
  EXPECT_EQ(getpixel(t.f.di, 3, 1), 0u);
}

// Every command that changes the picture leaves exactly one undo entry; filters on a palette
// picture keep the pixels but still take theirs.
TEST(PictureCommands, OneUndoEntryPerCommand) {
  using Run = void (*)(TPictureFrame&);
  const std::pair<const char*, Run> commands[] = {
      {"filter", [](TPictureFrame& f) { FrameDibFilter(f, *BuiltinKernel("Soften1")); }},
      {"contour", [](TPictureFrame& f) { TraceContour(f); }},
      {"negative", [](TPictureFrame& f) { RunOnPicture(f, DibInvert); }},
      {"remove noise",
       [](TPictureFrame& f) { RunOnPicture(f, [](dib& d, const TPixelScope& s) { return DelNoise(d, s, 50); }); }},
      {"mirror", [](TPictureFrame& f) { FlipH(f); }},
      {"turn",
       [](TPictureFrame& f) {
         RotatePicture(f, {90, true, 0, false});
       }},
      {"free turn",
       [](TPictureFrame& f) {
         RotatePicture(f, {0, false, 30, false});
       }},
      {"more colours", [](TPictureFrame& f) { RaiseDepth(f, 24); }},
  };
  for (const auto& [name, run] : commands) {
    LoadedFrame t(CommandPicture(6, 4, name == std::string("more colours") ? 8 : 24));
    run(t.f);
    EXPECT_EQ(t.f.CanUndo, 1) << name;
    EXPECT_TRUE(t.f.changed) << name;
  }
  LoadedFrame palette(CommandPicture(6, 4, 8));
  const auto before = CommandPixels(palette.f.di);
  FrameDibFilter(palette.f, *BuiltinKernel("Sharpen1"));
  EXPECT_EQ(palette.f.CanUndo, 1);
  EXPECT_EQ(CommandPixels(palette.f.di), before);

  // A divisor of 0 (a user's filter) is refused before anything is taken.
  LoadedFrame zero(CommandPicture(4, 4));
  filtertype k;
  k.fxdiv = 0;
  EXPECT_FALSE(FrameDibFilter(zero.f, k));
  EXPECT_EQ(zero.f.CanUndo, 0);
  EXPECT_FALSE(zero.f.changed);
}

// Escape during a filter: the picture and the undo store are as before.
TEST(PictureCommands, StoppedFilterPutsThePictureBack) {
  LoadedFrame t(CommandPicture(8, 8));
  const auto before = CommandPixels(t.f.di);
  t.f.Host().stopAtPercent = 50;
  EXPECT_FALSE(FrameDibFilter(t.f, *BuiltinKernel("Soften1")));
  EXPECT_EQ(CommandPixels(t.f.di), before);
  EXPECT_EQ(t.f.CanUndo, 0);
  EXPECT_FALSE(t.f.changed);
}

// A picture of another size: the floating part is fixed first, the selection goes, the mask takes
// the new size, the zoom stays, and one undo brings back the old picture.
TEST(PictureCommands, NewSizedPictureEndsTheFloatingPartAndKeepsTheZoom) {
  LoadedFrame t(CommandPicture(8, 6));
  const auto original = CommandPixels(t.f.di);
  t.f.zoomin = 2;
  SelectBox(t.f, 1, 1, 3, 3);
  t.f.MakeSelectionDragable();
  ASSERT_TRUE(t.f.DragingNotFinished);
  ASSERT_TRUE(SetNewSizedDib(t.f, CommandPicture(5, 9)));
  EXPECT_FALSE(t.f.DragingNotFinished);
  EXPECT_FALSE(t.f.tempdi.poi);
  EXPECT_FALSE(t.f.selaktiv);
  EXPECT_EQ(DibWidth(t.f.seldib), 5);
  EXPECT_EQ(DibHeight(t.f.seldib), 9);
  EXPECT_EQ(CommandPixels(t.f.seldib), std::vector<uint32_t>(45, 0));
  EXPECT_EQ(t.f.zoomin, 2);
  EXPECT_EQ(t.f.paintBoxWidth, 10);
  EXPECT_EQ(t.f.Host().paintW, 10);
  EXPECT_EQ(t.f.Host().paintH, 18);
  EXPECT_EQ(t.f.CanUndo, 1);
  t.f.LoadFromUndo();
  EXPECT_EQ(DibWidth(t.f.di), 8);
  EXPECT_EQ(CommandPixels(t.f.di), original) << "the undo entry holds the old picture itself";

  // A size command whose picture was not made: the message, and nothing else.
  LoadedFrame failed(CommandPicture(4, 4));
  EXPECT_FALSE(InstallNewSize(failed.f, dib{}));
  EXPECT_EQ(failed.f.CanUndo, 0);
  ASSERT_EQ(failed.f.Host().messages.size(), 1u);
  EXPECT_EQ(failed.f.Host().messages[0], u"Error when modifying the size...");
}

TEST(PictureCommands, TurnsOfTheWholePicture) {
  const dib source = CommandPicture(5, 3);
  auto turned = [&](TRotateChoice c) {
    LoadedFrame t(vellumor::MakeDIBCopy(source));
    RotatePicture(t.f, c);
    return t.f.di;
  };
  const dib right = RotRight(source);
  EXPECT_EQ(CommandPixels(turned({90, true})), CommandPixels(right));
  EXPECT_EQ(CommandPixels(turned({270, false})), CommandPixels(right));
  EXPECT_EQ(CommandPixels(turned({270, true})), CommandPixels(RotLeft(source)));
  EXPECT_EQ(CommandPixels(turned({180, false})), CommandPixels(Rot180(source)));
  // The free turn by 90 degrees to the right of an odd-sized picture is the quarter turn.
  EXPECT_EQ(CommandPixels(DibRotxxx(source, 90, 1, 0xFFFFFF, false)), CommandPixels(right));
  EXPECT_EQ(CommandPixels(DibRotxxx(source, 360, 0, 0xFFFFFF, false)), CommandPixels(source));

  // Even sizes: a 4 x 2 picture becomes 2 x 4, its left column the fill colour, its right column
  // the source's bottom row from left to right.
  const dib even = CommandPicture(4, 2);
  const dib e = DibRotxxx(even, 90, 1, 0xABCDEF, false);
  ASSERT_EQ(DibWidth(e), 2);
  ASSERT_EQ(DibHeight(e), 4);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(getpixel(e, 0, y), 0xABCDEFu);
    EXPECT_EQ(getpixel(e, 1, y), getpixel(even, y, 1));
  }
  const dib diagonal = DibRotxxx(CommandPicture(10, 10), 45, 0, 0xABCDEF, false);
  EXPECT_EQ(DibWidth(diagonal), 14);
  EXPECT_EQ(DibHeight(diagonal), 14);
  EXPECT_EQ(getpixel(diagonal, 0, 0), 0xABCDEFu);
  EXPECT_EQ(getpixel(diagonal, 13, 13), 0xABCDEFu);
}

// A selection turns as a floating part; the picture keeps its size.
TEST(PictureCommands, TurnOfTheSelectionFloats) {
  LoadedFrame t(CommandPicture(10, 8));
  SelectBox(t.f, 2, 1, 5, 2);  // 4 x 2
  RotatePicture(t.f, {90, true});
  EXPECT_TRUE(t.f.DragingNotFinished);
  EXPECT_EQ(DibWidth(t.f.di), 10);
  EXPECT_EQ(DibWidth(t.f.dragdi1), 2);
  EXPECT_EQ(DibHeight(t.f.dragdi1), 4);
  EXPECT_EQ(t.f.CanUndo, 1);
  EXPECT_EQ(t.f.selrect.Left, 2);
  EXPECT_EQ(t.f.selrect.Bottom, 4);
  // The selection's bottom-left pixel (2, 2) is the turned part's top-left one.
  EXPECT_EQ(getpixel(t.f.di, 2, 1), 2u + 16 * 2);

  // A free turn cuts the floating pictures to where the turned pixels lie.
  LoadedFrame free(CommandPicture(20, 20));
  SelectBox(free.f, 4, 4, 9, 9);
  RotatePicture(free.f, {0, false, 45, false});
  ASSERT_TRUE(free.f.selaktiv);
  EXPECT_EQ(free.f.DragCorner.x, free.f.selrect.Left);
  EXPECT_EQ(free.f.DragCorner.y, free.f.selrect.Top);
  EXPECT_EQ(getpixel(free.f.dragdi2, 0, 0) + getpixel(free.f.dragdi2, DibWidth(free.f.dragdi2) / 2, 0), 1u)
      << "the cut mask starts on the outline's row";
}

TEST(PictureCommands, MirrorOfTheFloatingPart) {
  LoadedFrame t(CommandPicture(8, 4));
  SelectBox(t.f, 1, 1, 3, 1);
  FlipH(t.f);
  ASSERT_TRUE(t.f.DragingNotFinished);
  EXPECT_EQ(getpixel(t.f.di, 1, 1), 3u + 16);
  EXPECT_EQ(getpixel(t.f.di, 3, 1), 1u + 16);
  EXPECT_EQ(getpixel(t.f.di, 0, 1), 0u + 16);
  EXPECT_EQ(t.f.CanUndo, 1);
}

// Only the pixels inside a free-form mask are kept; the rest of the rectangle stays 0.
TEST(PictureCommands, CropKeepsTheMaskedPixels) {
  LoadedFrame t(CommandPicture(8, 8));
  SelectBox(t.f, 2, 2, 4, 4);
  setpixel(t.f.seldib, 2, 2, 0);
  t.f.UpdateSelddib();
  CropToSelection(t.f);
  ASSERT_EQ(DibWidth(t.f.di), 3);
  ASSERT_EQ(DibHeight(t.f.di), 3);
  EXPECT_EQ(getpixel(t.f.di, 0, 0), 0u);
  EXPECT_EQ(getpixel(t.f.di, 1, 0), 3u + 32);
  EXPECT_EQ(getpixel(t.f.di, 2, 2), 4u + 64);
  EXPECT_FALSE(t.f.selaktiv);
  EXPECT_EQ(t.f.CanUndo, 1);
  EXPECT_EQ(t.f.Host().lastProgress, 0);

  // Escape part way keeps the picture.
  LoadedFrame stopped(CommandPicture(8, 8));
  SelectBox(stopped.f, 1, 1, 6, 6);
  stopped.f.Host().stopAtPercent = 50;
  CropToSelection(stopped.f);
  EXPECT_EQ(DibWidth(stopped.f.di), 8);
  EXPECT_EQ(stopped.f.CanUndo, 0);

  // A selection of one row: no division by the zero-row span.
  LoadedFrame row(CommandPicture(8, 8));
  SelectBox(row.f, 1, 5, 6, 5);
  CropToSelection(row.f);
  EXPECT_EQ(DibWidth(row.f.di), 6);
  EXPECT_EQ(DibHeight(row.f.di), 1);
  EXPECT_EQ(getpixel(row.f.di, 0, 0), 1u + 80);
}

TEST(PictureCommands, CountedColoursAreTold) {
  LoadedFrame t(CommandPicture(4, 1));
  CountUsedColors(t.f);
  SelectBox(t.f, 0, 0, 1, 0);
  CountUsedColors(t.f);
  ASSERT_EQ(t.f.Host().messages.size(), 2u);
  EXPECT_EQ(t.f.Host().messages[0], u"Used colors: 4");
  EXPECT_EQ(t.f.Host().messages[1], u"Used colors in the current selection: 2");
}

// The shadow and button colours: fixed ones become the nearest palette entry.
TEST(PictureCommands, ListedColoursOnPalettePictures) {
  dib d;
  newdib(d, 2, 2, 4);
  SetDibColor(d, 5, 250, 10, 10);
  SetDibColor(d, 9, 0, 0, 0);
  LoadedFrame t(d);
  t.f.setcol1(3);
  t.f.setcol2(7);
  EXPECT_EQ(ListedColour(t.f, 0), 3u);
  EXPECT_EQ(ListedColour(t.f, 1), 7u);
  EXPECT_EQ(ListedColour(t.f, 9), 7u);
  EXPECT_EQ(ListedColour(t.f, 4), 5u);  // red
  EXPECT_EQ(ListedColour(t.f, 2), 0u);  // black: the lowest index on a tie
  LoadedFrame deep(CommandPicture(2, 2));
  EXPECT_EQ(ListedColour(deep.f, 6), 0xFF0000u);
}

// A preview restore gives back pixels and palette byte for byte.
TEST(PictureCommands, RestoreOldIsByteIdentical) {
  dib d = CommandPicture(7, 3, 8);
  SetDibColor(d, 2, 1, 2, 3);
  LoadedFrame t(d);
  const dib copy = PreviewCopy(t.f);
  ASSERT_TRUE(copy.poi);
  const std::vector<uint8_t> pixels(t.f.di.poi, t.f.di.poi + t.f.di.bytew * 3);
  std::vector<uint8_t> table(reinterpret_cast<uint8_t*>(t.f.di.pmi->bmiColors),
                             reinterpret_cast<uint8_t*>(t.f.di.pmi->bmiColors) + 1024);
  RunOnPicture(t.f, [](dib& p, const TPixelScope& s) { return Helligkeit(p, s, 60); });
  setpixel(t.f.di, 0, 0, 200);
  RestoreOld(t.f, copy);
  EXPECT_EQ(std::vector<uint8_t>(t.f.di.poi, t.f.di.poi + t.f.di.bytew * 3), pixels);
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(t.f.di.pmi->bmiColors),
                                 reinterpret_cast<uint8_t*>(t.f.di.pmi->bmiColors) + 1024),
            table);
  EXPECT_EQ(std::memcmp(&t.f.di.pal, &copy.pal, sizeof(LPAL)), 0);
}

// Colour depth: palette sources restart with the new picture's first and last colour.
TEST(PictureCommands, DepthChangesResetTheColours) {
  LoadedFrame t(CommandPicture(4, 4, 4));
  t.f.setcol2(3);
  RaiseDepth(t.f, 24);
  EXPECT_EQ(DibBitCount(t.f.di), 24);
  EXPECT_EQ(t.f.col2, 0xFFFFFFu);
  TDepthDownChoice c;
  c.nbpp = 1;
  c.colours = 2;
  LowerDepth(t.f, c);
  EXPECT_EQ(DibBitCount(t.f.di), 1);
  EXPECT_EQ(t.f.col2, 1u);
}

// The palette editor's change takes an undo point, so it can be undone and asks to be saved.
TEST(PictureCommands, EditedPaletteCanBeUndone) {
  LoadedFrame t(CommandPicture(2, 2, 4));
  LPAL pal = t.f.di.pal;
  pal.rgb0[1] = {10, 20, 30, 0};
  ApplyEditedPalette(t.f, pal);
  EXPECT_TRUE(t.f.changed);
  EXPECT_EQ(t.f.CanUndo, 1);
  EXPECT_EQ(t.f.di.pmi->bmiColors[1].rgbBlue, 30);
  EXPECT_EQ(t.f.ValueToColour(1), 0x1E140Au);
  t.f.LoadFromUndo();
  EXPECT_NE(t.f.ValueToColour(1), 0x1E140Au);
}

TEST(PictureCommands, PaletteFilesThatDoNotFit) {
  testsupport::TempDir dir;
  LoadedFrame t(CommandPicture(2, 2, 4));
  LPAL big;
  big.num = 256;
  const auto file = dir.path() / "big.pal";
  ASSERT_TRUE(WritePaletteFile(file, big));
  LoadPaletteFile(t.f, file);
  LoadPaletteFile(t.f, dir.path() / "missing.pal");
  ASSERT_EQ(t.f.Host().messages.size(), 2u);
  EXPECT_EQ(t.f.Host().messages[0], u"The color palette does not fit to the picture or it is an illegal palette!");
  EXPECT_EQ(t.f.Host().messages[1], u"Error while opening the color palette!");

  // Adapting to a 16-colour file makes a 4-bit picture of the file's colours.
  LPAL sixteen;
  sixteen.num = 16;
  sixteen.rgb0[3] = {255, 0, 0, 0};
  const auto small = dir.path() / "small.pal";
  ASSERT_TRUE(WritePaletteFile(small, sixteen));
  LoadedFrame red(CommandPicture(2, 2));
  recht_filled(red.f.di, 0, 0, 1, 1, 0x0000F0);
  AdaptToPaletteFile(red.f, small, [] { return false; });
  EXPECT_EQ(DibBitCount(red.f.di), 4);
  EXPECT_EQ(getpixel(red.f.di, 1, 1), 3u);
}

TEST(PictureCommands, PrintPlacement) {
  struct Case {
    const char* what;
    int pw, ph, w, h;
    TPrintChoice c;
    TPrintRect expect;
  } cases[] = {
      {"wide picture, portrait page", 1000, 1400, 200, 100, {}, {0, 450, 1000, 500}},
      {"tall picture fills the height", 1000, 1400, 100, 400, {}, {325, 0, 350, 1400}},
      {"no aspect: the whole page", 1000, 1400, 200, 100, {true, false, true}, {0, 0, 1000, 1400}},
      {"half and half at the top left", 1000, 1400, 200, 100, {false, true, false, 50, 50}, {0, 0, 500, 700}},
      {"user size, halves to even", 1001, 1400, 10, 10, {false, false, true, 50, 10}, {250, 630, 500, 140}},
  };
  for (const Case& c : cases) {
    const auto r = PrintPlacement(c.pw, c.ph, c.w, c.h, c.c);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(*r, c.expect) << c.what << ": " << r->x << "," << r->y << " " << r->w << "x" << r->h;
  }
  EXPECT_FALSE(PrintPlacement(0, 0, 10, 10, {}));
}

// The editor's JPEG quality is for its own file: the program's comes back.
TEST(PictureCommands, JpegSaveGivesTheQualityBack) {
  testsupport::TempDir dir;
  SetJPEGQual(85);
  ASSERT_EQ(SaveWithJpegQuality(CommandPicture(16, 16), dir.path() / "a.jpg", kDibSaveJpeg, 20), 1);
  EXPECT_EQ(GetJPEGQual(), 85);
}

namespace {

filtertype NamedFilter(std::u16string name, int centre) {
  filtertype f;
  f.fxdiv = 3;
  f.fxbias = -7;
  f.fxmatrix[12] = centre;
  f.fxmatrix[20] = -2;
  f.name = std::move(name);
  return f;
}

}  // namespace

TEST(UserFilterFile, LayoutRoundTripAndHostileCounts) {
  const std::vector<filtertype> filters = {NamedFilter(u"Sharp", 5), NamedFilter(std::u16string(300, u'x'), 1)};
  const std::vector<uint8_t> bytes = SerializeUserFilters(filters);
  ASSERT_EQ(bytes.size(), 8 + 2 * 1136u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, 830911);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[8], 3);                  // fxdiv
  EXPECT_EQ(bytes[8 + 8 + 4 * 20], 0xFE);  // weight 20, -2
  EXPECT_EQ(bytes[8 + 108], 'S');
  const auto back = ParseUserFilters(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].fxmatrix, filters[0].fxmatrix);
  EXPECT_EQ((*back)[0].fxbias, -7);
  EXPECT_EQ((*back)[1].name, std::u16string(256, u'x')) << "names are cut at 256 units";

  // A count far beyond the bytes reads the records that are there.
  std::vector<uint8_t> lying = bytes;
  lying[7] = 0x7F;
  lying.resize(lying.size() - 10);
  const auto bounded = ParseUserFilters(lying);
  ASSERT_TRUE(bounded);
  EXPECT_EQ(bounded->size(), 1u);
  std::vector<uint8_t> negative = bytes;
  negative[7] = 0xFF;
  EXPECT_TRUE(ParseUserFilters(negative)->empty());
  EXPECT_FALSE(ParseUserFilters(std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(UserFilterFile, WrittenWholeOrNotAtAll) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "UserFilt.dat";
  EXPECT_FALSE(ReadUserFilterFile(file));
  ASSERT_TRUE(WriteUserFilterFile(file, {}));
  EXPECT_EQ(std::filesystem::file_size(file), 8u);
  ASSERT_TRUE(WriteUserFilterFile(file, {NamedFilter(u"One", 1)}));
  EXPECT_EQ(ReadUserFilterFile(file)->size(), 1u);
  std::string error;
  EXPECT_FALSE(WriteUserFilterFile(dir.path() / "no" / "such" / "UserFilt.dat", {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file left beside the target";
}
