// The picture step of a save: pictures added in the program and kept pictures whose bitmap
// changed (edited, given a compression in the picture list, or re-encoded by shrinking) are
// written anew from their decoded bitmaps; every other picture is a kept object.
//
// The planning decides once which writer takes a picture (PictureRoutes.h) and reserves its
// numbers, a JBIG2 picture's globals stream right after its own; the writing pass follows that
// plan under the stored numbers, so a reference planned is always an object written. Planning
// keeps only the decision of a picture it had to decode, not its pixels: the writer decodes it
// again and lets it go once written, so a save holds one such bitmap at a time.
//
// What the painter applies on top of the bitmap is written into the data: a /Decode inversion
// (invertccitt) inverts the written pixels or the palette, and a stencil paints the same pixels.
// A changed kept picture keeps its /SMask or /Mask stream and its /OC.
#include <algorithm>
#include <new>
#include <map>
#include <set>
#include <span>
#include <utility>

#include "convert/DepthReduction.h"
#include "document/Document.h"
#include "images/BilevelPictures.h"
#include "images/DepthPromotion.h"
#include "images/PicturePacking.h"
#include "images/PictureResize.h"
#include "writer/ObjectExtent.h"
#include "writer/PictureRoutes.h"

namespace vellumor {

namespace {

constexpr std::string_view kCalRgb =
    "[ /CalRGB<< /WhitePoint [0.9505 1.0000 1.0890]/Gamma [1.8000 1.8000 1.8000]/Matrix [ 0.4497 0.2446 0.0252 "
    "0.3163 0.6720 0.1412 0.1845 0.0833 0.9227]>>]";
constexpr std::string_view kCalGray = "[ /CalGray<< /WhitePoint [0.9505 1.0000 1.0890] >>]";

std::string IntText(int64_t v) { return std::to_string(v); }

bool HasPixels(const dib& d) { return d.poi && d.pmi && DibWidth(d) > 0 && DibHeight(d) > 0; }

// The soft mask of another picture; a graphics state's mask group is a form and never written here.
bool IsSoftMask(const TBild& b) { return b.bildisasmask && !b.isform && !b.imagemask; }

TPictureFacts FactsOf(const TBild& b) {
  TPictureFacts f;
  f.bits = DibBitCount(b.di);
  f.blackwhite = f.bits == 1 && IsBlackAndWhite(b.di);
  f.added = b.toinclude;
  f.transparent = b.istransparent;
  f.keyvalues = b.transmaskvalues;
  f.stencil = b.imagemask;
  f.softmask = IsSoftMask(b);
  f.compressmode = b.compressmode;
  return f;
}

// The painter inverts this picture's colours (a /Decode [1 0] it did not fold into the pixels).
bool PainterInverts(const TBild& b) { return b.invertccitt && !b.imagemask; }

// A 24-bit copy of di with every colour byte complemented; no picture when memory runs out.
dib InvertedCopy(const dib& di) {
  dib n;
  newdib(n, DibWidth(di), DibHeight(di), 24);
  if (!n.poi) return n;
  const int64_t row = int64_t{DibWidth(di)} * 3;
  for (int32_t y = 0; y < DibHeight(di); ++y) {
    const uint8_t* s = DibRow(di, y);
    uint8_t* d = DibRow(n, y);
    for (int64_t x = 0; x < row; ++x) d[x] = static_cast<uint8_t>(~s[x]);
  }
  return n;
}

// The 256 palette entries as red, green and blue hex digits, entry 0 first.
std::string PaletteText(const dib& di, bool invert) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(256 * 6);
  for (const PALETTEENTRY& e : di.pal.rgb0)
    for (uint8_t v : {e.peRed, e.peGreen, e.peBlue}) {
      if (invert) v = static_cast<uint8_t>(~v);
      s += hex[v >> 4];
      s += hex[v & 15];
    }
  return s;
}

// One-bit rows from the top, black as 0 (DeviceGray and /ImageMask alike read 0 as black or paint).
bool PackBilevel(const dib& di, bool setIsBlack, std::vector<uint8_t>& out) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  const size_t row = (static_cast<size_t>(w) + 7) / 8;
  try {
    out.resize(row * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* d = out.data();
  for (int32_t y = h - 1; y >= 0; --y, d += row) {
    const uint8_t* s = DibRow(di, y);
    for (size_t x = 0; x < row; ++x) d[x] = setIsBlack ? static_cast<uint8_t>(~s[x]) : s[x];
  }
  return true;
}

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

}  // namespace

bool TDocument::DecodeForSave(TBild& b) {
  TBild* const saved = abild;
  const int32_t pos = fpos;
  abild = &b;
  try {
    TDirsScope scope(*this);
    LoadOnePicture();
  } catch (const std::bad_alloc&) {
    FreeDib(b.di);
  }
  abild = saved;
  fpos = pos;
  return HasPixels(b.di);
}

void TDocument::NumberPictures(TPdfWriter& w) {
  const int32_t start = w.lastobjnr;
  std::string& xobjects = w.restexts[kResXObject];
  const TPictureSettings settings{saveascmykpictures, shrinkpdfnow, shrinkbwlist, shrinkpalettepics};
  // Two records of one source object are written once: the first decides.
  std::set<std::pair<int32_t, int32_t>> planned;
  auto addEntry = [&](const std::u16string& name, int32_t obj, int32_t gen) {
    if (!xobjects.empty()) xobjects += ' ';
    for (char16_t c : name) xobjects += static_cast<char>(c & 0xFF);
    xobjects += " " + IntText(obj) + " " + IntText(gen) + " R";
  };
  shrunk.clear();
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    TBild& b = bilder[i];
    b.writekind = 0;
    b.writejbig2 = false;
    b.writeobj = b.globalsobj = 0;
    b.decodedforsave = false;
    // Only a shrinking run weighs sizes: CMYK and PDF/A saves must write every picture anew.
    const bool shrinkonly =
        shrinkpdfnow && !saveascmykpictures && !createpdfa && !b.changed && !b.toinclude && b.compressmode == 0;
    if (!b.isform && (shrinkpdfnow || b.compressmode > 0)) {
      if (!HasPixels(b.di) && ReadPicturesOption()) b.decodedforsave = DecodeForSave(b);
      if (HasPixels(b.di) && !b.toinclude) b.changed = true;
    }
    if (b.toinclude) {
      if (b.toincludeonlyref) {
        addEntry(b.toincludename, b.obj, b.gen);
        continue;
      }
      b.writeobj = ++w.lastobjnr;
      addEntry(b.toincludename, b.writeobj, 0);
      // Without pixels it cannot be written: the writing pass refuses the save.
      if (b.isform || !HasPixels(b.di)) continue;
    } else if (b.changed && !b.isform) {
      // A changed picture without pixels has nothing to be written from: it stays as read.
      if (!HasPixels(b.di) || b.obj <= 0) {
        b.changed = false;
        continue;
      }
      if (!planned.insert({b.obj, b.gen}).second) continue;
    } else {
      continue;
    }
    const TPictureRoute route = RoutePicture(FactsOf(b), settings);
    b.writekind = static_cast<uint8_t>(route.kind);
    b.writejbig2 = route.jbig2;
    if (route.kind == TPictureKind::bilevel && route.jbig2) b.globalsobj = ++w.lastobjnr;
    // Shrinking: a picture whose new coding is not smaller keeps the one it has (copied as read).
    if (shrinkonly && b.len > 0) {
      TPictureOutput o;
      EncodePicture(o, b, b.obj);
      if (o.error.empty() && o.data.size() + o.globals.size() >= static_cast<size_t>(b.len)) {
        if (b.globalsobj > 0 && b.globalsobj == w.lastobjnr) --w.lastobjnr;
        b.globalsobj = 0;
        b.writekind = 0;
        b.changed = false;
      } else if (o.error.empty()) {
        shrunk[i] = std::move(o);
      }
    }
    // Planning keeps the decision, not the pixels.
    if (b.decodedforsave) FreeDib(b.di);
  }
  picturenumbers = w.lastobjnr - start;
}

void TDocument::MarkChangedPicturesNotToCopy(std::unordered_set<int32_t>& donotcopy) {
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    const TBild& b = bilder[i];
    if (!b.toinclude && b.changed && b.writekind != 0) donotcopy.insert(b.obj);
  }
}

void TDocument::WriteImages(TPdfWriter& w) {
  std::set<std::pair<int32_t, int32_t>> written;
  const uint32_t count = bilder.Count();
  for (uint32_t i = 0; i < count && !w.aborted; ++i) {
    TBild& b = bilder[i];
    if (b.toinclude && b.toincludeonlyref) continue;
    if (b.toinclude && b.writekind == 0) {
      w.aborted = true;
      w.abortmessage = u"A picture added in this session holds no pixels: the file was not saved.";
      return;
    }
    if (b.writekind == 0 || (!b.toinclude && !b.changed)) continue;
    if (!b.toinclude && !written.insert({b.obj, b.gen}).second) continue;
    SetProStatus(static_cast<int32_t>(i * 100 / count));
    if (AbortRequested()) {
      w.aborted = true;
      return;
    }
    if (auto kept = shrunk.find(i); kept != shrunk.end()) {
      WritePictureOutput(w, b.obj, b.gen, kept->second, b.globalsobj);
      shrunk.erase(kept);
      continue;
    }
    if (!HasPixels(b.di) && !DecodeForSave(b)) {
      w.aborted = true;
      w.abortmessage = u"The picture of object " + NumberText(b.obj) +
                       u" could not be decoded again while it was written: the file was not saved.";
      return;
    }
    const int32_t obj = b.toinclude ? b.writeobj : b.obj;
    const int32_t gen = b.toinclude ? 0 : b.gen;
    TPictureOutput o;
    EncodePicture(o, b, obj);
    // A bitmap decoded only for this save is let go; the page decodes it again when shown.
    if (b.decodedforsave) FreeDib(b.di);
    if (!o.error.empty()) {
      w.aborted = true;
      w.abortmessage = o.error;
      return;
    }
    WritePictureOutput(w, obj, gen, o, b.globalsobj);
  }
  SetProStatus(0);
  w.lastobjnr += picturenumbers;
}

std::string TDocument::KeptPictureKeys(const TBild& b) const {
  std::string keys;
  if (b.imagemask) return keys;
  if (b.toinclude) {
    // A copy made in the program (a redacted picture) keeps its mask in a copy of its own.
    if (b.smask > 0 && static_cast<uint32_t>(b.smask) <= bilder.Count()) {
      const TBild& m = bilder[static_cast<uint32_t>(b.smask - 1)];
      if (m.toinclude && m.writeobj > 0)
        keys += std::string(b.smaskisnormalmask ? " /Mask " : " /SMask ") + IntText(m.writeobj) + " 0 R";
    }
    return keys;
  }
  if (b.smasksetted && b.smaskobj > 0)
    keys += std::string(b.smaskisnormalmask ? " /Mask " : " /SMask ") + IntText(b.smaskobj) + " " + IntText(b.smaskgen) + " R";
  if (b.ocposssetted) {
    if (b.ocprops.obj > 0) {
      keys += " /OC " + IntText(b.ocprops.obj) + " " + IntText(b.ocprops.gen) + " R";
    } else if (b.ocpos > 0 && b.ocpos < flen) {
      const int32_t end = DictionaryEnd(fi, b.ocpos, flen);
      if (end > b.ocpos) keys += " /OC " + std::string(reinterpret_cast<const char*>(fi) + b.ocpos, static_cast<size_t>(end - b.ocpos));
    }
  }
  return keys;
}

namespace {

// The stream data are the bytes as they are, and /Length (in dictline) is their own length: the
// end of line after them is not part of them.
void Produce(TPictureOutput& o, int32_t width, int32_t height, int bpc, std::string dictline, std::vector<uint8_t>& data) {
  o.width = width;
  o.height = height;
  o.bpc = bpc;
  o.dictline = std::move(dictline);
  o.data.swap(data);
}

void WriteStream(TPdfWriter& w, std::span<const uint8_t> data) {
  w.WritePDFLineLF("stream");
  w.out.Write(data.data(), data.size());
  w.out.WriteByte(10);
  w.WritePDFLine("endstream");
  w.WritePDFLine("endobj");
}

void Fail(TPictureOutput& o, const std::u16string& why) { o.error = why; }

}  // namespace

void TDocument::WritePictureOutput(TPdfWriter& w, int32_t obj, int32_t gen, const TPictureOutput& o, int32_t globalsobj) {
  w.StartObject(obj, gen);
  w.WritePDFLine("<<");
  w.WritePDFLine("/Type /XObject /Subtype /Image");
  w.WritePDFLine("/Width " + IntText(o.width) + " /Height " + IntText(o.height) + " /BitsPerComponent " + IntText(o.bpc));
  w.WritePDFLine(o.dictline);
  w.WritePDFLine(">>");
  WriteStream(w, o.data);
  if (o.globals.empty()) return;
  // The globals follow their picture at once.
  w.StartObject(globalsobj, 0);
  w.WritePDFLine("<<");
  w.WritePDFLine("/Length " + IntText(static_cast<int64_t>(o.globals.size())));
  w.WritePDFLine(">>");
  WriteStream(w, o.globals);
}

void TDocument::EncodePicture(TPictureOutput& o, TBild& b, int32_t obj) {
  switch (static_cast<TPictureKind>(b.writekind)) {
    case TPictureKind::truecolor:
    case TPictureKind::cmyk: EncodeImageXObject(o, b, b.di, obj, b.compressmode); break;
    case TPictureKind::bilevel: EncodeBilevelImage(o, b, obj, b.writejbig2); break;
    case TPictureKind::indexed: EncodeIndexedImage(o, b, obj); break;
    case TPictureKind::colorkeyed: EncodeColorKeyedImage(o, b, obj, false); break;
    case TPictureKind::colorkeyedindex: EncodeColorKeyedImage(o, b, obj, true); break;
    case TPictureKind::softmask: EncodeSoftMaskImage(o, b, obj); break;
    case TPictureKind::none: break;
  }
}

void TDocument::EncodeImageXObject(TPictureOutput& o, TBild& b, dib& di, int32_t objnr, int32_t compressmode) {
  const std::u16string where = u"The picture of object " + NumberText(objnr);
  DepthUpTo(di, 24);
  if (!HasPixels(di) || DibBitCount(di) != 24) {
    Fail(o, where + u" could not be converted to true colour: the file was not saved.");
    return;
  }
  if (shrinkpdfnow) ShrinkDIB(di, {reducerate, limitpicwidth, maxpicwidth});
  dib source = PainterInverts(b) ? InvertedCopy(di) : di;
  if (!source.poi) {
    Fail(o, where + u" could not be written: not enough memory.");
    return;
  }
  const int32_t width = DibWidth(source), height = DibHeight(source);
  const std::string keys = KeptPictureKeys(b);
  const std::string rgb = createpdfa ? std::string(kCalRgb) : "/DeviceRGB";
  std::vector<uint8_t> packed, data;
  if (saveascmykpictures) {
    if (!PackCmyk(source, RGBTOCMYK, packed) || !Deflate(packed, data)) {
      Fail(o, where + u" could not be written: not enough memory.");
      return;
    }
    Produce(o, width, height, 8,
                       "/Length " + IntText(static_cast<int64_t>(data.size())) +
                           " /ColorSpace /DeviceCMYK /Filter /FlateDecode" + keys,
                       data);
    return;
  }
  if (shrinkpdfnow || CompressNewPicturesAsJpeg() || compressmode == 1 || compressmode == 2) {
    const bool jpx = compressmode == 2 || (shrinkpdfnow && shrinktruecolorpics == 0);
    const char* filter = nullptr;
    // An encoder that gives nothing leaves the picture to Flate, under the same number.
    if (EncodePictureFile(source, jpx, data, filter)) {
      Produce(o, width, height, 8,
                         "/Length " + IntText(static_cast<int64_t>(data.size())) + " /ColorSpace " + rgb + " /Filter " +
                             filter + keys,
                         data);
      return;
    }
  }
  if (!PackRgb(source, packed) || !Deflate(packed, data)) {
    Fail(o, where + u" could not be written: not enough memory.");
    return;
  }
  Produce(o, width, height, 8,
                     "/Length " + IntText(static_cast<int64_t>(data.size())) + " /ColorSpace " + rgb +
                         " /Filter /FlateDecode" + keys,
                     data);
}

void TDocument::EncodeBilevelImage(TPictureOutput& o, TBild& b, int32_t objnr, bool jbig2) {
  dib& di = b.di;
  // Anything but a black-and-white picture (a deeper one chosen for JBIG2, a 1-bit one with
  // other colours) is dithered to black and white first; a stencil is 1 bit by nature.
  if (DibBitCount(di) != 1 || (!b.imagemask && !IsBlackAndWhite(di))) {
    if (DibBitCount(di) == 1) DepthUpTo(di, 24);
    ReduceDibDepth(di, 1);
  }
  if (!HasPixels(di) || DibBitCount(di) != 1) {
    Fail(o, u"The picture of object " + NumberText(objnr) +
                    u" could not be reduced to black and white: the file was not saved.");
    return;
  }
  if (!b.toinclude && shrinkpdfnow) ShrinkDIB(di, {reducerate, limitpicwidth, maxpicwidth});
  // Black is what a stencil paints; the painter's inversion swaps the two.
  dib coded = di;
  const bool inverted = b.invertccitt;
  if (inverted) coded.pal.rgb0[0].peRed = SetBitIsBlack(di) ? 0 : 255;
  const int32_t width = DibWidth(coded), height = DibHeight(coded);
  const std::string space = b.imagemask ? "/ImageMask true"
                            : createpdfa ? "/ColorSpace " + std::string(kCalGray)
                                         : "/ColorSpace /DeviceGray";
  const std::string keys = KeptPictureKeys(b);
  std::vector<uint8_t> data, globals;
  if (jbig2 && EncodeDibJbig2(coded, data, globals)) {
    const int32_t g = b.globalsobj;
    Produce(o, width, height, 1,
                       "/Length " + IntText(static_cast<int64_t>(data.size())) + " " + space +
                           " /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals " + IntText(g) + " 0 R>>" + keys,
                       data);
    o.globals.swap(globals);
    return;
  }
  if (!jbig2 && EncodeDibCcittG4(coded, data)) {
    Produce(o, width, height, 1,
                       "/Length " + IntText(static_cast<int64_t>(data.size())) + " " + space +
                           " /Filter /CCITTFaxDecode /DecodeParms <</K -1 /Columns " + IntText(width) + " /Rows " +
                           IntText(height) + ">>" + keys,
                       data);
    return;
  }
  // The encoder gave nothing: the same picture as Flate, under the same number.
  std::vector<uint8_t> packed;
  if (!PackBilevel(coded, SetBitIsBlack(coded), packed) || !Deflate(packed, data)) {
    Fail(o, u"The picture of object " + NumberText(objnr) + u" could not be written: not enough memory.");
    return;
  }
  Produce(o, width, height, 1,
                     "/Length " + IntText(static_cast<int64_t>(data.size())) + " " + space + " /Filter /FlateDecode" + keys,
                     data);
}

void TDocument::EncodeIndexedImage(TPictureOutput& o, TBild& b, int32_t objnr) {
  dib& di = b.di;
  DepthUpTo(di, 8);
  if (!HasPixels(di) || DibBitCount(di) != 8) {
    Fail(o, u"The picture of object " + NumberText(objnr) + u" could not be converted: the file was not saved.");
    return;
  }
  if (!b.toinclude && shrinkpdfnow) ShrinkDIB(di, {reducerate, limitpicwidth, maxpicwidth});
  std::vector<uint8_t> packed, data;
  if (!PackIndices(di, packed) || !Deflate(packed, data)) {
    Fail(o, u"The picture of object " + NumberText(objnr) + u" could not be written: not enough memory.");
    return;
  }
  const std::string base = createpdfa ? std::string(kCalRgb) : "/DeviceRGB";
  Produce(o, DibWidth(di), DibHeight(di), 8,
                     "/Length " + IntText(static_cast<int64_t>(data.size())) + " /ColorSpace [/Indexed " + base + " 255 <" +
                         PaletteText(di, PainterInverts(b)) + ">] /Filter /FlateDecode" + KeptPictureKeys(b),
                     data);
}

void TDocument::EncodeColorKeyedImage(TPictureOutput& o, TBild& b, int32_t objnr, bool indexkey) {
  dib& di = b.di;
  const bool invert = PainterInverts(b);
  const std::u16string where = u"The picture of object " + NumberText(objnr);
  const std::string keys = KeptPictureKeys(b);
  std::vector<uint8_t> packed, data;
  if (indexkey) {
    // The key names palette indexes; 1-bit indexes 0 and 1 become 0 and 255 at 8 bits.
    const bool onebit = DibBitCount(di) == 1;
    DepthUpTo(di, 8);
    if (!HasPixels(di) || DibBitCount(di) != 8) {
      Fail(o, where + u" could not be converted: the file was not saved.");
      return;
    }
    auto index = [&](int32_t v) { return onebit ? (v > 0 ? 255 : 0) : std::clamp(v, 0, 255); };
    const int32_t lo = index(std::min(b.transmask[0], b.transmask[1]));
    const int32_t hi = index(std::max(b.transmask[0], b.transmask[1]));
    if (!PackIndices(di, packed) || !Deflate(packed, data)) {
      Fail(o, where + u" could not be written: not enough memory.");
      return;
    }
    const std::string base = createpdfa ? std::string(kCalRgb) : "/DeviceRGB";
    Produce(o, DibWidth(di), DibHeight(di), 8,
                       "/Length " + IntText(static_cast<int64_t>(data.size())) + " /ColorSpace [/Indexed " + base +
                           " 255 <" + PaletteText(di, invert) + ">] /Filter /FlateDecode /Mask [ " + IntText(lo) + " " +
                           IntText(hi) + " ]" + keys,
                       data);
    return;
  }
  DepthUpTo(di, 24);
  if (!HasPixels(di) || DibBitCount(di) != 24) {
    Fail(o, where + u" could not be converted to true colour: the file was not saved.");
    return;
  }
  // Never resized nor written lossy: the key must still meet the same pixels.
  dib source = invert ? InvertedCopy(di) : di;
  if (!source.poi) {
    Fail(o, where + u" could not be written: not enough memory.");
    return;
  }
  // Inverted pixels take the inverted key ranges.
  auto flip = [&](auto& v) {
    if (!invert) return;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      const int32_t lo = 255 - v[i + 1], hi = 255 - v[i];
      v[i] = lo;
      v[i + 1] = hi;
    }
  };
  std::string mask = " /Mask [ ";
  std::string dictspace;
  if (saveascmykpictures) {
    auto v = CmykKeyValues(b.transmask, b.transmaskvalues, b.bpp, RGBTOCMYK);
    if (invert) {
      // Complemented RGB changes every CMYK value: the key comes from the inverted RGB ends.
      auto rgb = RgbKeyValues(b.transmask, b.transmaskvalues, b.bpp, CMYKTORGB);
      flip(rgb);
      v = CmykKeyValues(rgb.data(), 6, 8, RGBTOCMYK);
    }
    for (int32_t x : v) mask += IntText(x) + " ";
    if (!PackCmyk(source, RGBTOCMYK, packed)) packed.clear();
    dictspace = " /ColorSpace /DeviceCMYK";
  } else {
    auto v = RgbKeyValues(b.transmask, b.transmaskvalues, b.bpp, CMYKTORGB);
    flip(v);
    for (int32_t x : v) mask += IntText(x) + " ";
    if (!PackRgb(source, packed)) packed.clear();
    dictspace = " /ColorSpace " + (createpdfa ? std::string(kCalRgb) : std::string("/DeviceRGB"));
  }
  mask += "]";
  if (packed.empty() || !Deflate(packed, data)) {
    Fail(o, where + u" could not be written: not enough memory.");
    return;
  }
  Produce(o, DibWidth(source), DibHeight(source), 8,
                     "/Length " + IntText(static_cast<int64_t>(data.size())) + dictspace + " /Filter /FlateDecode" + mask +
                         keys,
                     data);
}

void TDocument::EncodeSoftMaskImage(TPictureOutput& o, TBild& b, int32_t objnr) {
  dib& di = b.di;
  const std::u16string where = u"The soft mask of object " + NumberText(objnr);
  const int32_t bits = DibBitCount(di);
  DepthUpTo(di, bits < 8 ? 8 : 24);
  const int32_t now = DibBitCount(di);
  if (!HasPixels(di) || (now != 8 && now != 24)) {
    Fail(o, where + u" could not be converted: the file was not saved.");
    return;
  }
  if (!b.toinclude && shrinkpdfnow) ShrinkDIB(di, {reducerate, limitpicwidth, maxpicwidth});
  const int32_t width = DibWidth(di), height = DibHeight(di);
  // A soft mask is DeviceGray whatever the picture it belongs to.
  std::vector<uint8_t> gray, data;
  try {
    gray.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    Fail(o, where + u" could not be written: not enough memory.");
    return;
  }
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = di.pal.rgb0[i];
    table[i] = Luminance(e.peRed, e.peGreen, e.peBlue);
  }
  const uint8_t flip = PainterInverts(b) ? 0xFF : 0;
  uint8_t* d = gray.data();
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* s = DibRow(di, y);
    if (now == 8)
      for (int32_t x = 0; x < width; ++x) *d++ = static_cast<uint8_t>(table[s[x]] ^ flip);
    else
      for (int32_t x = 0; x < width; ++x, s += 3) *d++ = static_cast<uint8_t>(Luminance(s[2], s[1], s[0]) ^ flip);
  }
  if (!Deflate(gray, data)) {
    Fail(o, where + u" could not be written: not enough memory.");
    return;
  }
  Produce(o, width, height, 8,
                     "/Length " + IntText(static_cast<int64_t>(data.size())) + " /ColorSpace /DeviceGray /Filter /FlateDecode",
                     data);
}

}  // namespace vellumor
