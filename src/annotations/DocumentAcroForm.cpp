// The interactive form as far as opening a file needs it: the calculation order of /CO, from
// which the end of the opening numbers the fields. The full form reader comes with the
// annotations and form fields.
#include "document/Document.h"

namespace vellumor {

void TDocument::ReadAcroForm() {
  int32_t pos = 0;
  if (acroformsetted) {
    if (!findobjstart(acroformobj, acroformgen)) return;
    pos = fpos;
  } else if (acroformoverwritepossetted) {
    pos = acroformoverwritepos;
  } else {
    return;
  }
  TDirsScope scope(*this);
  SeekFile(pos);
  const bool erbefore = er;
  ReadDictToDirs();
  if (!erbefore) er = false;  // a damaged form does not fail the document
  for (uint32_t k = 0; k < dirs->Count(); ++k) {
    const std::vector<std::string>& t = (*dirs)[k].tokens;
    if (t.size() >= 2 && t[0] == "/NeedAppearances") needappearances = t[1] == "true";
    if (t.empty() || t[0] != "/CO") continue;
    for (size_t i = 3; i < t.size(); ++i) {
      int32_t obj = 0, gen = 0;
      if (t[i] == "R" && ParseInteger(t[i - 2], obj) && ParseInteger(t[i - 1], gen))
        if (TCalcOrderRec* r = calcorders.Add()) {
          r->obj = obj;
          r->gen = gen;
        }
    }
  }
}

}  // namespace vellumor
