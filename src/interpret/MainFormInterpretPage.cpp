// Interpreting a page's content into page objects. The content interpreter comes with its own
// subsystem; until then a page has no objects, but every interpretation still takes its undo
// level, as the undo store expects.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::InterPretPage(std::vector<uint8_t>& sbuf, int32_t& slen, int32_t thepage, bool messages,
                              bool setinitmatrix, const TMatrixx* initmat, TDynaArray<ttext>& Gtexte,
                              TDynaArray<ttext>& ltexte, bool iscommenttointerpret, bool setcolorfortype3,
                              uint32_t setcol1, uint32_t setcol2) {
  if (!donotsaveundointerpret && thepage >= 1 && static_cast<uint32_t>(thepage) <= pages.Count())
    SaveForUndo(thepage);
  Gtexte.Clear();
  ltexte.Clear();
}

}  // namespace vellumor
