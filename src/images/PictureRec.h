// The picture record (`TBild`): one image or form XObject of the document, with its uses on
// pages. Page loading creates the records; the picture reader fills and decodes them when it
// comes, and adds its fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DynaArray.h"
#include "core/SharedBytes.h"
#include "document/PageUse.h"
#include "interpret/GraphicsResources.h"
#include "interpret/PageObject.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Where the painter drew a form: the page object that drew it and its screen rectangle.
struct TFormUseRect {
  int32_t textnr = 0;
  int32_t rect[4] = {0, 0, 0, 0};
};

struct TBild {
  TProperty ocprops;            // the /OC entry, read when ocposssetted
  std::u16string toincludename; // name on every page of an added picture or a form's resource
  bool isnotfirstinterpet = false;
  bool ocposssetted = false;
  bool smaskisnormalmask = false;  // the mask came from /Mask, not /SMask
  bool isalreadyreaded = false;
  bool isrenamedfromXObject = false;  // made for a resource of a form
  bool indexisseparationcolor = false;
  bool decodeparamsssetted = false;
  bool smaskinterpreted = false;  // the soft-mask pass has looked at it
  bool smasksetted = false;       // smaskpos is valid
  bool bildisasmask = false;      // made by the soft-mask pass for another picture's mask
  bool isgroupobject = false;
  bool knockout = false;  // its transparency group is a knockout group (/K true)
  bool interpreted = false;  // has been through one whole LoadAllPictures pass
  bool decodetried = false;  // the painter asked for its pixels once (a failure is not retried)
  bool donotdeletewhendeletepage = false;
  bool EncodedByteAlign = false;
  bool separationcolor = false;
  bool imagemask = false;
  bool interpolate = false;  // /Interpolate true: enlarged smoothly, as the references do
  bool labcolor = false;
  int32_t smask = 0;  // 1-based number of the mask's record
  float bbox[4] = {0, 0, 0, 0};
  uint32_t sepcol = 0;
  int32_t compressmode = 0;
  int32_t ocpos = 0;
  int32_t indexisseparationcolornrs = 0;
  int32_t decodeparamspos = 0;
  int32_t smaskobj = 0, smaskgen = 0, smaskpos = 0;
  int32_t earlychange = 0;
  int32_t FarbMODE = 0;
  int32_t prebits = 0, precolumns = 0, precolors = 0, predictor = 0;
  int32_t obj = 0, gen = 0;
  int32_t rpallen = 0, pallen = 0, indexcount = 0, ikind = 0;
  int32_t colorspacepos = 0;
  int32_t filter = 0;  // code of the last filter: 1 DCT, 2 Flate, 3 CCITT, 4 LZW, 5 RunLength, 6 JPX, 7 JBIG2
  int32_t len = 0;
  int32_t width = 0, height = 0, bpp = 0;
  int32_t pos = 0;   // position of the dictionary body
  int32_t pos2 = 0;  // just after the dictionary, where "stream" follows
  bool invertccittreadnew = false;
  bool decodeinvert = false;
  bool changed = false;
  bool invertccitt = false;
  bool pallensetted = false;
  bool palfiltersetted = false;
  bool readcolorspace = false;
  bool toincludeonlyref = false;
  bool toinclude = false;  // inserted by the user
  bool filterssetted = false;
  bool isimage = false;
  std::vector<std::string> palfilters;
  std::vector<std::string> filters;
  int32_t mina = -128, maxa = 127, minb = -128, maxb = 127;
  bool istransparent = false;
  int32_t transmask[8] = {};
  int32_t transmaskvalues = 0;
  bool isform = false;
  TMatrixx matrix;
  bool fressetted = false;
  int32_t frespos = 0;  // the form's /Resources dictionary
  TSharedBytes formpoi;  // the form's content, ready to interpret; copies of one form share it
  int32_t formlen = 0;
  std::unique_ptr<TDynaArray<ttext>> texte;  // the objects of a form XObject
  // Where the form's resource dictionaries of each category lie.
  int32_t fontpos = 0;
  bool fontsetted = false;
  int32_t objpos = 0;
  bool objsetted = false;
  int32_t colorpos = 0;
  bool colorsetted = false;
  int32_t shadpos = 0;
  bool shadsetted = false;
  int32_t pattpos = 0;
  bool pattsetted = false;
  int32_t extgpos = 0;
  bool extgsetted = false;
  int32_t proppos = 0;  // its /Properties, for the marked content of the form
  bool propsetted = false;
  dib di;
  // The pages using the picture, with their names. A picture made for a form's resource keeps
  // none: it is known on every page under toincludename (an entry per page and picture came to
  // gigabytes on a document of many pages and forms). KnownOnPage asks both ways.
  std::unique_ptr<TDynaArray<TPageUse>> picpages;
  bool KnownOnPage(int32_t page, const std::u16string& name) const {
    if (isrenamedfromXObject) return name == toincludename;
    for (uint32_t i = 0; picpages && i < picpages->Count(); ++i)
      if ((*picpages)[i].page == page && (*picpages)[i].name == name) return true;
    return false;
  }
  std::vector<uint8_t> rpal;
  int32_t CCITTkparam = 0;
  int32_t jbig2globalspos = 0, jbig2globalslen = 0;
  bool jbig2globalssetted = false, jbig2globalslensetted = false;
  std::vector<uint8_t> jbig2globalsbuf;
  std::unique_ptr<TDynaArray<TFormUseRect>> rres;
  // Set by a save's numbering for its picture writer (nothing else reads them): how the picture
  // is written, its new number (an added picture) and its JBIG2 globals stream's number.
  uint8_t writekind = 0;
  bool writejbig2 = false;
  bool decodedforsave = false;  // numbering decoded it; the writer decodes again and lets go
  int32_t writeobj = 0, globalsobj = 0;
};

}  // namespace vellumor
