// The window's side of text as outlines (the convert tool, "Convert all" with progress and
// Escape, vector text from its dialog) and of the page source editor.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "objectedit/EveryPageCommand.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/PageSourceText.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "textedit/SourceMemo.h"
#include "textedit/SearchForms.h"

namespace vellumor {

namespace {

// "BI" standing as a token somewhere (a string or name holding it only costs an interpretation):
// without one the content has no inline image.
bool MayHoldInlineImage(const std::vector<uint8_t>& c) {
  auto apart = [](uint8_t b) {
    return b <= 32 || b == '(' || b == ')' || b == '<' || b == '>' || b == '[' || b == ']' || b == '{' || b == '}' ||
           b == '/' || b == '%';
  };
  for (size_t k = 0; k + 1 < c.size(); ++k)
    if (c[k] == 'B' && c[k + 1] == 'I' && (k == 0 || apart(c[k - 1])) && (k + 2 == c.size() || apart(c[k + 2])))
      return true;
  return false;
}

QString KeptRunsText(int32_t n) {
  return QStringLiteral("%1 text runs kept as text (no outlines: Type3 font, clipping mode or no font program)").arg(n);
}

// The text runs of page nr that show something.
std::vector<uint32_t> PageRuns(const TDocument& d, int32_t nr) {
  std::vector<uint32_t> runs;
  for (uint32_t k = 0; k < d.texte.Count(); ++k) {
    const ttext& o = d.texte[k];
    if (o.objtyp == kObjText && o.page == nr && o.textobj && !o.textobj->ntext.empty()) runs.push_back(k);
  }
  return runs;
}

}  // namespace

void TMainForm::TextToVectorDo() {
  const int32_t n = texte.CurrentIndex();
  if (n < 1 || static_cast<uint32_t>(n) > texte.Count()) return;
  const int32_t nr = texte[static_cast<uint32_t>(n - 1)].page;
  const TOutlineCount done = ConvertRunsToOutlines(nr, {static_cast<uint32_t>(n - 1)});
  outlineskept = done.kept;
  if (done.converted > 0) {
    InterpretPageAgain(nr - 1);
    pages[static_cast<uint32_t>(nr - 1)].repaintneeded = true;
    RepaintView();
    SetStateToModified();
  }
  if (done.kept > 0 && StatusPanel1) StatusPanel1->setText(KeptRunsText(done.kept));
  // The walk's cursor as the caller left it: element n - 1 current, the cursor on n.
  if (static_cast<uint32_t>(n) <= texte.Count()) {
    texte.GetObject(static_cast<uint32_t>(n - 1));
    texte.WhileNext();
  }
}

void TMainForm::TextToVectorBtnExecute() {
  if (QAction* action = Act(QStringLiteral("TextToVectorBtn"))) ToolCommand(action);
}

void TMainForm::ConvertAllTextToVectorBtnExecute() {
  if (pages.Count() == 0) return;
  outlineskept = 0;
  const TEveryPageRun run = ChangeEveryPage(*this, [this](uint32_t i) {
    const int32_t nr = static_cast<int32_t>(i) + 1;
    const TOutlineCount done = ConvertRunsToOutlines(nr, PageRuns(*this, nr));
    outlineskept += done.kept;
    return done.converted != 0;
  });
  SetProStatus(0);
  if (outlineskept > 0 && StatusPanel1) StatusPanel1->setText(KeptRunsText(outlineskept));
  RepaintView();
  if (run.changed) SetStateToModified();
}

void TMainForm::AddVektorText(const std::u16string& fontname, float xpos, float ypos, float fsize, float rotation,
                              uint32_t col, bool bolded, bool italiced, bool underlined) {
  TAddVectorTextForm* form = AddVectorTextForm.get();
  std::vector<std::u16string> lines;
  // Line by line as the memo holds them; an empty memo line still gives its block.
  for (QTextBlock b = form->Memo1->document()->begin(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdU16String());
  AddVektorTextLines(PageEdValue(), lines, fontname, xpos, ypos, fsize, rotation, col, bolded, italiced, underlined,
                     form->PasteinBackCheck->isChecked());
}

void TMainForm::EditBtnClick() {
  const int32_t nr = PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  const uint32_t i = static_cast<uint32_t>(nr - 1);
  if (!pages[i].contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }
  const std::vector<uint8_t>& all = pages[i].content.Bytes();
  const std::vector<uint8_t> content(
      all.begin(), all.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(all.size()),
                                                          std::max<int32_t>(pages[i].contentlen, 0)));
  // Inline images: their bytes are all shown escaped, line breaks included. Only a page that
  // may hold one is interpreted to find them (on a large page that is most of the work).
  std::vector<TSourceRange> images;
  if (MayHoldInlineImage(content)) {
    const bool held = PageObjectsHeld(*this, i);
    if (!held) InterpretPageForCommand(*this, i);
    for (uint32_t k = 0; k < texte.Count(); ++k) {
      const ttext& o = texte[k];
      if (o.page == nr && o.objtyp == kObjPicture && o.bildnr == -1) images.push_back({o.streampos, o.streamend});
    }
    if (!held) GiveBackPageObjects(*this, i);
  }
  std::string linebreak = ContentLineBreak(content, images);
  TEditContentForm* form = EditContentForm.get();
  form->Memo1->Load(std::move(content), images, std::move(linebreak));
  const int result = ShowModal(form);
  // Cancel changes nothing, and neither does confirming the text as it was.
  std::vector<uint8_t> bytes;
  const bool edited = result == 4 && form->Memo1->Lines().Edited();
  if (edited) bytes = form->Memo1->Lines().Bytes();
  form->Memo1->Clear();  // the content's copy is not kept while the dialog is hidden
  if (!edited) return;
  if (bytes.empty()) bytes.push_back(13);
  const std::vector<uint8_t>& now = pages[i].content.Bytes();
  const size_t nowlen = std::min(now.size(), static_cast<size_t>(std::max<int32_t>(pages[i].contentlen, 0)));
  if (bytes.size() == nowlen && std::equal(bytes.begin(), bytes.end(), now.begin())) return;
  TPageRec& page = pages[i];
  page.contentlen = static_cast<int32_t>(bytes.size());
  page.content = std::move(bytes);
  page.changed = true;
  InterpretPageAgain(static_cast<int32_t>(i));
  page.repaintneeded = true;
  RepaintView();
  SetStateToModified();
}

void TMainForm::BindOutlineCommands(QSet<QString>& bound) {
  // The convert tool is a tool of the table (ToolCommand); its presses reach TextEditToolClick.
  BindAction(bound, "ConvertAllTextToVectorBtn", [this] { ConvertAllTextToVectorBtnExecute(); });
  BindAction(bound, "EditBtn", [this] { EditBtnClick(); });
}

}  // namespace vellumor
