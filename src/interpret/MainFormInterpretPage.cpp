// Interpreting content into page objects: the main window's side of a run. The run itself, with
// its state and operators, is TContentInterpreter; here it gets the page's resources, and its
// objects replace the target list's objects of the same page.
#include <algorithm>

#include "app/MainForm.h"
#include "interpret/ContentInterpreter.h"

namespace vellumor {

void TMainForm::InterPretPage(std::vector<uint8_t>& sbuf, int32_t& slen, int32_t thepage, bool messages,
                              bool setinitmatrix, const TMatrixx* initmat, TDynaArray<ttext>& Gtexte,
                              TDynaArray<ttext>& ltexte, bool iscommenttointerpret, bool setcolorfortype3,
                              uint32_t setcol1, uint32_t setcol2) {
  if (!donotsaveundointerpret && thepage >= 1 && static_cast<uint32_t>(thepage) <= pages.Count())
    SaveForUndo(thepage);

  ltexte.Clear();
  // Few reallocations for long streams: the list grows by a hundredth of the stream's length.
  ltexte.SetBufferSize(slen / 200 >= 1000 ? static_cast<uint32_t>(slen / 100) : 1000);

  TContentInterpreter::TOptions options;
  options.thepage = thepage;
  options.setinitmatrix = setinitmatrix && initmat;
  if (options.setinitmatrix) options.initmat = *initmat;
  options.setcolorfortype3 = setcolorfortype3;
  options.setcol1 = setcol1;
  options.setcol2 = setcol2;
  options.cmyktorgb = CMYKTORGB;
  options.breaking = &BreakingNow;
  // A name is a colour-space record's when the record has a use on this page under it; the last
  // such record wins.
  options.findcolorspace = [this, thepage](std::string_view name) {
    const std::u16string wide = WidenBytes(name);
    int32_t found = -1;
    for (uint32_t i = 0; i < colors.Count(); ++i) {
      const TTColor& c = colors[i];
      if (!c.pages) continue;
      for (uint32_t u = 0; u < c.pages->Count(); ++u)
        if ((*c.pages)[u].page == thepage - 1 && (*c.pages)[u].name == wide) found = static_cast<int32_t>(i);
    }
    return found;
  };
  {
    TContentInterpreter run(*this, ltexte, std::move(options));
    const int32_t len = std::clamp<int64_t>(slen, 0, static_cast<int64_t>(sbuf.size()));
    run.Run(sbuf.data(), len);
  }

  // The page's old objects go; the others keep their order, and the new ones follow them.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < Gtexte.Count(); ++i) {
    if (Gtexte[i].page == thepage) continue;
    if (i != kept) Gtexte[kept] = std::move(Gtexte[i]);
    ++kept;
  }
  while (Gtexte.Count() > kept) Gtexte.Delete(static_cast<int32_t>(Gtexte.Count() - 1));
  for (uint32_t i = 0; i < ltexte.Count(); ++i)
    if (ttext* o = Gtexte.Add()) *o = std::move(ltexte[i]);
  ltexte.Clear();
}

}  // namespace vellumor
