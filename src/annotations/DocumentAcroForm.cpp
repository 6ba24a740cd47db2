// The interactive form dictionary as opening reads it: the default appearance and resources of
// every field, and the calculation order of /CO, from which the end of the opening numbers the
// fields. When fields are not read, /Fields and /CO are kept as text for the writer instead.
#include "document/Document.h"
#include "document/TokenText.h"

namespace vellumor {

void TDocument::ReadAcroForm() {
  globalda.clear();
  globaldr.clear();
  bestehendeAcroform.clear();
  bestehendeAcroformCO.clear();
  int32_t pos = 0;
  const int32_t saved = fpos;
  if (acroformsetted) {
    if (!findobjstart(acroformobj, acroformgen)) {
      fpos = saved;
      return;
    }
    pos = fpos;
  } else if (acroformoverwritepossetted) {
    pos = acroformoverwritepos;
  } else {
    return;
  }
  const bool readfields = ReadFormFieldsOption();
  {
    TDirsScope scope(*this);
    SeekFile(pos);
    const bool erbefore = er;
    ReadDictToDirs();
    if (!erbefore) er = false;  // a damaged form does not fail the document
    // The elements of an array entry (tokens 2 to count - 2), each after a space.
    auto elements = [](const std::vector<std::string>& t) {
      std::u16string text;
      for (size_t i = 2; i + 1 < t.size(); ++i) text += u" " + BytesToUnits(t[i]);
      return text;
    };
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const std::vector<std::string>& t = (*dirs)[k].tokens;
      if (t.empty()) continue;
      if (t[0] == "/NeedAppearances") needappearances = t.size() >= 2 && t[1] == "true";
      if (t[0] == "/DA") {
        globalda = TokensAsLines(t, u"\r\n");
      } else if (t[0] == "/DR") {
        globaldr = TokensAsLines(t, u"\r\n");
      } else if (t[0] == "/Fields") {
        if (!readfields && t.size() > 3 && t[1] == "[") bestehendeAcroform = elements(t);
      } else if (t[0] == "/CO" && t.size() >= 4 && t[1] == "[") {
        if (!readfields) {
          bestehendeAcroformCO = elements(t);
          continue;
        }
        // Pairs of object number and generation; one that does not convert keeps what it got.
        for (size_t i = 0; 3 * i + 3 < t.size() && i < (t.size() - 3) / 3; ++i) {
          TCalcOrderRec* r = calcorders.Add();
          if (!r) break;
          ParseInteger(t[3 * i + 2], r->obj);
          ParseInteger(t[3 * i + 3], r->gen);
        }
      }
    }
  }
  fpos = saved;
}

}  // namespace vellumor
