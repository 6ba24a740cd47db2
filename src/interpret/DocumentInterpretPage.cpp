// Interpreting content into page objects: the main window's side of a run. The run itself, with
// its state and operators, is TContentInterpreter; here it gets the page's resources, the
// measuring font and the message window, and its objects replace the target list's objects of
// the same page with the selection kept.
#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <tuple>

#include "document/Document.h"
#include "document/UndoPacking.h"
#include "images/PictureDecoding.h"
#include "interpret/ContentInterpreter.h"
#include "interpret/InlineImageDict.h"
#include "interpret/Functions.h"
#include "interpret/ObjectMerge.h"
#include "interpret/ResourceIndex.h"
#include "interpret/RunObjectSink.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// The measuring font: a device context with a font of 1000 pixels to the em (a negative height:
// a positive one is the cell height, which would make every width some tenth too small), made
// again only when the face or style changes. Widths are kept per face, style and character: pages measure the
// same few characters over and over.
class TMeasure {
 public:
  ~TMeasure() {
    if (font_) gdi::DeleteObject(font_);
    if (dc_) gdi::DeleteDC(dc_);
  }
  double Width(const std::u16string& face, bool bold, bool italic, char16_t ch) {
    const auto key = std::make_tuple(face, bold, italic, ch);
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    if (!dc_) dc_ = gdi::CreateDCW(u"DISPLAY");
    if (!dc_) return 0;
    if (!font_ || face != face_ || bold != bold_ || italic != italic_) {
      gdi::HFONT made = gdi::CreateFontW(-1000, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0,
                                         gdi::DEFAULT_CHARSET, gdi::OUT_DEFAULT_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                         gdi::DEFAULT_QUALITY, gdi::DEFAULT_PITCH, face);
      gdi::SelectObject(dc_, made);
      if (font_) gdi::DeleteObject(font_);
      font_ = made;
      face_ = face;
      bold_ = bold;
      italic_ = italic;
    }
    gdi::SIZE size;
    const double w = gdi::GetTextExtentPoint32W(dc_, std::u16string_view(&ch, 1), &size) ? size.cx : 0;
    if (widths_.size() > 100000) widths_.clear();
    widths_.emplace(key, w);
    return w;
  }

 private:
  gdi::HDC dc_ = nullptr;
  gdi::HFONT font_ = nullptr;
  std::u16string face_;
  bool bold_ = false, italic_ = false;
  std::map<std::tuple<std::u16string, bool, bool, char16_t>, double> widths_;
};

// Never destroyed: the font registry it uses may be gone by the time a destructor would run at
// exit.
TMeasure& Measure() {
  static TMeasure* measure = new TMeasure;
  return *measure;
}

thread_local const TDocument* sinkdocument = nullptr;
thread_local TRunObjectSink* nextsink = nullptr;

}  // namespace

void SetNextRunObjectSink(const TDocument& doc, TRunObjectSink sink) {
  delete nextsink;
  nextsink = sink ? new TRunObjectSink(std::move(sink)) : nullptr;
  sinkdocument = nextsink ? &doc : nullptr;
}

TRunObjectSink TakeRunObjectSink(const TDocument& doc) {
  if (!nextsink || sinkdocument != &doc) return {};
  TRunObjectSink sink = std::move(*nextsink);
  delete nextsink;
  nextsink = nullptr;
  sinkdocument = nullptr;
  return sink;
}

double TDocument::InterpretTextWidth(const std::u16string& face, bool bold, bool italic, char16_t ch) {
  return Measure().Width(face, bold, italic, ch);
}

void TDocument::InterPretPage(TPageContent& content, int32_t& slen, int32_t thepage, bool messages,
                              bool setinitmatrix, const TMatrixx* initmat, TDynaArray<ttext>& Gtexte,
                              TDynaArray<ttext>& ltexte, bool iscommenttointerpret, bool setcolorfortype3,
                              uint32_t setcol1, uint32_t setcol2) {
  // The run only reads the buffer it is given; a split replaces the page's buffer, never
  // changes it (a page with a buffer of its own lends it, as before).
  std::vector<uint8_t>& bytes =
      content.Shared() ? const_cast<std::vector<uint8_t>&>(content.Bytes()) : content.Mutable();
  InterPretPage(bytes, slen, thepage, messages, setinitmatrix, initmat, Gtexte, ltexte, iscommenttointerpret,
                setcolorfortype3, setcol1, setcol2);
}

void TDocument::InterPretPage(std::vector<uint8_t>& sbuf, int32_t& slen, int32_t thepage, bool messages,
                              bool setinitmatrix, const TMatrixx* initmat, TDynaArray<ttext>& Gtexte,
                              TDynaArray<ttext>& ltexte, bool iscommenttointerpret, bool setcolorfortype3,
                              uint32_t setcol1, uint32_t setcol2) {
  TRunObjectSink sink;
  if (&Gtexte == &texte && thepage >= 1) sink = TakeRunObjectSink(*this);
  // Runs share the file cursor and the working lists: one that would start inside another (a
  // paint while a question of the run is open) is left to the repaint after it.
  if (interpretingnow) {
    if (thepage >= 1) skippedinterpretpages.push_back(thepage);
    return;
  }
  interpretingnow = true;
  struct TRunning {
    bool& flag;
    ~TRunning() { flag = false; }
  } running{interpretingnow};

  // Counted before the page's old objects may go below.
  const uint32_t room = !sink && &Gtexte != &ltexte && thepage >= 1 ? RoomForPageAgain(Gtexte, thepage) : 0;

  // "Only hold objects of one page in memory": what earlier runs made goes first. Only a page's
  // own run drops them: a glyph, appearance or form is interpreted while the painter walks the
  // page's objects, which must stay (as they do while it sets donotfreeobjects).
  if (OnlyHoldOnePageOption() && !donotfreeobjects && &Gtexte == &texte &&
      thepage >= 1)
    deinterpretall();

  // The snapshot of a long content is packed beside the run, which only reads that content; the
  // page takes the packed bytes when the run is done (or has failed), before anything may change
  // its content again.
  struct TSettleSnapshot {
    TDocument& doc;
    int32_t page = 0;
    void Now() {
      if (page >= 1 && static_cast<uint32_t>(page) <= doc.pages.Count())
        SettleUndoSnapshot(*doc.pages.GetObject(static_cast<uint32_t>(page - 1)));
      page = 0;
    }
    ~TSettleSnapshot() {
      try {
        Now();
      } catch (...) {
        // The level stays without bytes, as when packing it failed on this thread.
      }
    }
  } settle{*this};
  if (!donotsaveundointerpret && thepage >= 1 && static_cast<uint32_t>(thepage) <= pages.Count()) {
    SaveForUndo(thepage, true);
    settle.page = thepage;
  }

  ClearRunList(ltexte);
  // A run that hands its objects on holds one batch at a time.
  ltexte.SetBufferSize(sink ? TContentInterpreter::TOptions{}.objectbatch : std::max(room, ObjectListStep(slen)));

  TResourceLists lists;
  lists.colors = &colors;
  lists.gstates = &GStates;
  lists.gscombined = &gscombined;
  lists.patterns = &patterns;
  lists.properties = &properties;
  lists.fonts = &fonts;
  lists.picturecount = bilder.Count();
  lists.pictures = &bilder;
  if (thepage == 0) lists.picturepage = type3picturepage;
  TRunResources index(lists, thepage);

  TContentInterpreter::TOptions options;
  options.thepage = thepage;
  options.setinitmatrix = setinitmatrix && initmat;
  if (options.setinitmatrix) options.initmat = *initmat;
  options.setcolorfortype3 = setcolorfortype3;
  options.setcol1 = setcol1;
  options.setcol2 = setcol2;
  options.cmyktorgb = CMYKTORGB;
  options.breaking = &BreakingNow;
  options.resources = &index;
  options.propertyvisible = [this](int32_t p) {
    return alllayersvisible || GetVisibleFormProp(&properties[static_cast<uint32_t>(p)]);
  };
  options.tint = [this](int32_t space, const double* in, int32_t n, double* out) -> int32_t {
    if (space < 0 || static_cast<uint32_t>(space) >= colors.Count()) return 0;
    const TTColor& c = colors[static_cast<uint32_t>(space)];
    if (!c.func || n < 1 || n > limits::kMaxFunctionInputs) return 0;
    float inputs[limits::kMaxFunctionInputs], outputs[limits::kMaxFunctionInputs] = {};
    for (int32_t i = 0; i < n; ++i) inputs[i] = static_cast<float>(in[i]);
    int32_t m = 0;
    if (!GetFunctionValue(c.func.get(), std::span<const float>(inputs, static_cast<size_t>(n)), m,
                          std::span<float>(outputs)))
      return 0;
    m = std::min(m, limits::kMaxFunctionInputs);
    for (int32_t i = 0; i < m; ++i) out[i] = outputs[i];
    return m;
  };
  options.labtorgb = [](double L, double a, double b) -> uint32_t {
    uint8_t r = 0, g = 0, bl = 0;
    auto whole = [](double v) { return v == v ? static_cast<int32_t>(std::clamp(v, -1e6, 1e6)) : 0; };
    LabToRGB(whole(L), whole(a), whole(b), r, g, bl);
    return r | static_cast<uint32_t>(g << 8) | (static_cast<uint32_t>(bl) << 16);
  };
  options.picturevisible = [this](int32_t b) {
    return alllayersvisible || GetVisibleFormProp(&bilder[static_cast<uint32_t>(b)].ocprops);
  };
  // Forms are split only into a page's own content, never into an appearance or a glyph.
  TPageRec* ownpage = nullptr;
  if (!iscommenttointerpret && thepage >= 1 && static_cast<uint32_t>(thepage) <= pages.Count() &&
      pages[static_cast<uint32_t>(thepage - 1)].content.data() == sbuf.data() && !sbuf.empty())
    ownpage = &pages[static_cast<uint32_t>(thepage - 1)];
  // Content other pages share stays as it is: a split goes into a buffer of this page's own.
  const bool shared = ownpage && ownpage->content.Shared();
  std::vector<uint8_t> splitcontent;
  std::vector<uint8_t> framedgroup;
  if (ownpage && !ownpage->formssplit) {
    options.content = shared ? &splitcontent : &sbuf;
    if (shared) options.running = &sbuf;
    options.splitform = [this, &index, &framedgroup](int32_t b) -> const std::vector<uint8_t>* {
      TBild& form = bilder[static_cast<uint32_t>(b)];
      if (!SplitThisForm(form)) return nullptr;
      const TInlineColorSpaces spaces = [&index](std::string_view name) {
        return index.ColorSpace(index.FindColorSpace(name));
      };
      std::vector<uint8_t>& content = form.formpoi.Mutable();
      GleicheSaveundRestoreAus(content, form.formlen, spaces);
      content.resize(static_cast<size_t>(form.formlen));
      ActivateRessourcenForSaveing(content.data(), form.formlen, spaces);
      if (!form.isgroupobject) return &content;
      // A group's content comes without the frame the painter gives it: split, it takes one.
      const std::string opening = FormFrameOpening(form), closing = "\rQ\r";
      framedgroup.assign(opening.begin(), opening.end());
      framedgroup.insert(framedgroup.end(), content.begin(), content.end());
      framedgroup.insert(framedgroup.end(), closing.begin(), closing.end());
      return &framedgroup;
    };
  }
  options.textwidth = [this](const std::u16string& face, bool bold, bool italic, char16_t ch) {
    return InterpretTextWidth(face, bold, italic, ch);
  };
  options.defaultface = DefaultTextFaceName();
  if (ErrorMessagesOption())
    options.message = [this](const std::u16string& line) { AddErrorMessageLine(line); };
  options.status = [this](const std::u16string& line) { AddToStatusMemo(line); };
  options.objectsdone = std::move(sink);
  {
    TContentInterpreter run(*this, ltexte, std::move(options));
    const auto len = static_cast<int32_t>(std::clamp<int64_t>(slen, 0, static_cast<int64_t>(sbuf.size())));
    run.Run(sbuf.data(), len);
    // The run leaves its font and a soft mask's picture current, as the other readers expect.
    afont = nullptr;
    for (uint32_t i = 0; run.CurrentFont() && i < fonts.Count(); ++i)
      if (&fonts[i] == run.CurrentFont()) afont = fonts.GetObject(i);
    if (run.CurrentPicture() >= 0 && static_cast<uint32_t>(run.CurrentPicture()) < bilder.Count())
      bilder.GetObject(static_cast<uint32_t>(run.CurrentPicture()));
    if (run.Splits() > 0 && ownpage) {
      // The page's content now holds the forms' content instead of their names.
      if (shared) ownpage->content = std::move(splitcontent);
      slen = static_cast<int32_t>(ownpage->content.size());
      ownpage->contentlen = slen;
      ownpage->changed = true;
      ownpage->formssplit = true;
    }
  }
  settle.Now();
  SetOpenProgress(0);

  if (MergeRunObjects(Gtexte, ltexte, thepage, maintainselection, wasselected)) globalrrepage = thepage;
  donotpaintthenext = false;
  if (maintainselection) ReselectAfterRun();
  maintainselection = false;
  interpretingnow = false;  // before the repaint below, which may interpret

  // Pages a nested call skipped are painted again, which interprets them.
  if (!skippedinterpretpages.empty()) {
    for (int32_t p : skippedinterpretpages)
      if (static_cast<uint32_t>(p) <= pages.Count()) pages[static_cast<uint32_t>(p - 1)].interpreted = false;
    skippedinterpretpages.clear();
    RepaintView();
  }
}

}  // namespace vellumor
