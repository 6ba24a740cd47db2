// Keeping only the selected objects of a page. The unselected objects are deleted by the same
// rewriting as Delete (text runs keep their positioning with empty strings, pictures lose their
// painting bytes, paths end with "n"), so the graphics state the kept objects were painted in
// stays in force around them and they look as before.
#include <QAction>

#include "app/MainForm.h"
#include "pages/PageObjectCommands.h"

namespace vellumor {

namespace {

// The markers of "q" and "Q" and clipping paths hold the state of the objects after them.
bool KeepOnlyIsStateEntry(const ttext& o) {
  return o.objtyp == kObjPath && (o.saveclippath || o.restoreclippath || o.setclip != 0);
}

}  // namespace

void Remainonlyselection(TMainForm& form) {
  const int32_t p = form.PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return;
  TPageRec& page = form.pages[static_cast<uint32_t>(p - 1)];
  if (!page.contentdecoded) {
    form.DocumentError(TDocument::MessageText(53));
    return;
  }
  bool any = false;
  for (uint32_t i = 0; i < form.texte.Count() && !any; ++i) {
    const ttext& o = form.texte[i];
    any = o.page == p && o.selected && !KeepOnlyIsStateEntry(o);
  }
  if (!any) {
    page.content = std::vector<uint8_t>{' '};
    page.contentlen = 1;
    page.changed = true;
    form.InterpretPageAgain(p - 1);
    form.RepaintView();
    form.SetStateToModified();
    return;
  }
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    ttext& o = form.texte[i];
    if (o.page != p) continue;
    const bool paints = o.objtyp == kObjText || o.objtyp == kObjPicture || o.objtyp == kObjPath;
    o.selected = paints && !KeepOnlyIsStateEntry(o) && !o.selected;
  }
  form.globalrrepage = p;
  form.DelSelectedObjects();
}

void DeleteallexceptSelectedExecute(TMainForm& form) {
  Remainonlyselection(form);
  form.RepaintView();
}

void BindPageObjectCommands(TMainForm& form, QSet<QString>& bound) {
  auto bind = [&](const char* name, void (*handler)(TMainForm&)) {
    form.BindAction(bound, name, [&form, handler] { handler(form); });
  };
  bind("DeleteallexceptSelected", &DeleteallexceptSelectedExecute);
  bind("CenterAllAction", &CenterAllActionExecute);
  bind("CenterScannedBtn", &CenterScannedBtnExecute);
}

}  // namespace vellumor
