// The probe's view of picture records: one entry per image and form XObject as loaded (its
// object, kind, size, colour space as read at decoding, components, bits and coding), and with a
// folder each image decoded through the document's LoadOnePicture and written as
// <stem>-<obj>.png, its invert flag applied as the painter applies it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document/Document.h"
#include "images/PictureColor.h"

namespace probe {

// The colour-space family pdfimages names: the dictionary's name, or the family of the array
// the record points at.
inline std::string PictureSpace(vellumor::TDocument& form, const vellumor::TBild& b) {
  if (b.imagemask) return "-";
  auto device = [](int32_t comps) -> std::string {
    return comps == 1 ? "gray" : comps == 3 ? "rgb" : comps == 4 ? "cmyk" : comps == 0 ? "none" : "?";
  };
  if (!b.readcolorspace) return device(b.FarbMODE);
  const int32_t saved = form.fpos;
  form.SeekFile(b.colorspacepos);
  std::string family = form.ReadToken();
  if (family == "[") family = form.ReadToken();
  form.fpos = saved;
  if (family == "/Indexed") return "index";
  if (family == "/Lab") return "lab";
  if (family == "/ICCBased") return "icc";
  if (family == "/Separation") return "sep";
  if (family == "/DeviceN") return "devn";
  if (family == "/DeviceGray" || family == "/CalGray") return "gray";
  if (family == "/DeviceRGB" || family == "/CalRGB") return "rgb";
  if (family == "/DeviceCMYK") return "cmyk";
  return "?";
}

inline std::string PictureCoding(int32_t filter) {
  switch (filter) {
    case 1: return "jpeg";
    case 3: return "ccitt";
    case 6: return "jpx";
    case 7: return "jbig2";
    default: return "image";
  }
}

// Writes the decoded picture of record i as a PNG file; false when it has no pixels. An inverted
// picture is drawn negated (a stencil's bits chose the other colour): the file shows it so.
inline bool WritePicturePng(vellumor::TDocument& form, uint32_t i, const std::filesystem::path& file) {
  using namespace vellumor;
  form.bilder.GetObject(i);
  TBild& b = *form.abild;
  if (!b.di.poi) form.LoadOnePicture();
  if (!b.di.poi) return false;
  dib d;
  newdib(d, DibWidth(b.di), DibHeight(b.di), DibBitCount(b.di), b.di.pmi,
         DibBitCount(b.di) <= 8 ? static_cast<int32_t>(DibColorCount(b.di)) : 0);
  if (!d.poi) return false;
  std::copy(b.di.poi, b.di.poi + b.di.bytew * DibHeight(b.di), d.poi);
  if (b.invertccitt) {
    if (DibBitCount(d) <= 8) {
      for (int32_t k = 0; k < DibColorCount(d); ++k) {
        const RGBQUAD& q = d.pmi->bmiColors[k];
        SetDibColor(d, k, 255 - q.rgbRed, 255 - q.rgbGreen, 255 - q.rgbBlue);
      }
    } else {
      for (int64_t k = 0; k < d.bytew * DibHeight(d); ++k) d.poi[k] = static_cast<uint8_t>(255 - d.poi[k]);
    }
  }
  return SaveDib(d, file, kDibSavePng) == 1;
}

// One JSON entry per record; with a folder every image is decoded and written.
inline std::string PicturesJson(vellumor::TDocument& form, const std::filesystem::path& folder,
                                const std::string& stem) {
  using namespace vellumor;
  std::string s = "[";
  const uint32_t n = form.bilder.Count();
  for (uint32_t i = 0; i < n; ++i) {
    TBild& b = form.bilder[i];
    std::string kind = b.isform ? "form" : b.imagemask ? "stencil" : "image";
    if (b.bildisasmask) {
      kind = "smask";
      for (uint32_t j = 0; j < n; ++j)
        if (form.bilder[j].smask == static_cast<int32_t>(i + 1) && form.bilder[j].smaskisnormalmask) kind = "mask";
    }
    // The component count as decoding reads it, on a record of its own.
    TBild scratch;
    scratch.readcolorspace = b.readcolorspace;
    scratch.colorspacepos = b.colorspacepos;
    scratch.FarbMODE = b.FarbMODE;
    std::unique_ptr<TFunc> tint;
    const int32_t saved = form.fpos;
    if (!b.isform) LoadPictureColorSpace(form, scratch, tint, TPictureContext{});
    form.fpos = saved;
    if (i) s += ",";
    s += "{\"obj\":" + std::to_string(b.obj) + ",\"kind\":\"" + kind + "\",\"w\":" + std::to_string(b.width) +
         ",\"h\":" + std::to_string(b.height) + ",\"cs\":\"" + (b.isform ? "-" : PictureSpace(form, b)) +
         "\",\"comp\":" + std::to_string(b.imagemask ? 1 : scratch.FarbMODE) + ",\"bpc\":" + std::to_string(b.bpp) +
         ",\"enc\":\"" + PictureCoding(b.filter) + "\"";
    if (scratch.ikind == 5) s += ",\"base\":\"lab\"";
    if (scratch.ikind == 4 && !scratch.indexisseparationcolor) s += ",\"base\":\"cmyk\"";
    if (b.smask > 0 && static_cast<uint32_t>(b.smask) <= n)
      s += ",\"mask\":" + std::to_string(form.bilder[static_cast<uint32_t>(b.smask - 1)].obj);
    if (!folder.empty() && !b.isform) {
      const bool written = WritePicturePng(form, i, folder / (stem + "-" + std::to_string(b.obj) + ".png"));
      s += std::string(",\"decoded\":") + (written ? "true" : "false");
    }
    s += "}";
  }
  return s + "]";
}

}  // namespace probe
