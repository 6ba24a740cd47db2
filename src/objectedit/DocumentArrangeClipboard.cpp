// The object clipboard: deep copies of selected page objects, written back as operators of their
// own after (on top of) or before (behind) a page's content.
//
// Pasted operators may only name resources the target page has. The names an object used on its
// own page are looked up in that page's resource dictionaries, which are given names valid on
// every page exactly as a split form's resources are (a graphics state or a font written in
// place in the dictionary gets one too); what a page's dictionaries do not give (fonts, pictures
// and states the program added) already goes by one name on every page.
#include <string>
#include <string_view>

#include "core/Helpers.h"
#include "core/Limits.h"
#include "document/Document.h"
#include "interpret/ResourceIndex.h"
#include "interpret/ResourceRenaming.h"
#include "objectedit/ContentOperators.h"

namespace vellumor {

namespace {

constexpr const char* kPasteEol = "\r\n";

std::string PasteNumber(double v) { return std::string(PlainNumberText(static_cast<float>(v))); }

std::string PasteMatrix(const TMatrixx& m) {
  return PasteNumber(m.a) + " " + PasteNumber(m.b) + " " + PasteNumber(m.c) + " " + PasteNumber(m.d) + " " +
         PasteNumber(m.e) + " " + PasteNumber(m.f);
}

// A run shown by ' or " goes back with Tj: the line move and spacings those operators make are
// in the run's text matrix and state already, and a lone " would lack its two numbers.
std::string PasteShowOperation(const std::u16string& textcommand) {
  std::string show = WideToByteString(textcommand);
  size_t end = show.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return show;
  if (show[end] != '\'' && show[end] != '"') return show;
  const size_t start = show.find_first_of("(<[");
  if (start == std::string::npos || start >= end) return show;
  std::string operand = show.substr(start, end - start);
  while (!operand.empty() && (operand.back() == ' ' || operand.back() == '\r' || operand.back() == '\n'))
    operand.pop_back();
  return operand + " Tj";
}

}  // namespace

void TDocument::ClearCopyTexte() {
  copytexte.Clear();
  pasteselcounter = 0;
}

bool TDocument::CopySelectedObjects() {
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return false;
  const TPageRec& page = pages[static_cast<uint32_t>(nr - 1)];
  bool copied = false;
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (o.page != nr || !o.selected) continue;
    if (!copied) ClearCopyTexte();
    copied = true;
    ttext* c = copytexte.Add();
    if (!c) break;
    *c = o;
    // The per-character arrays serve painting and typing, never a paste.
    c->gwids = {};
    c->adds = {};
    c->wids = {};
    c->selected = false;
    // A shading is painted by its name: taken now, since a cut removes it from the content.
    if (o.objtyp == kObjPath && o.issh) {
      int64_t end = 0;
      const int64_t start = NameOperandStart(page.content.Bytes(), o.streampos, &end);
      c->textcommand.clear();
      if (start >= 0) {
        c->textcommand = WidenBytes(std::string_view(reinterpret_cast<const char*>(page.content.Bytes().data()) + start,
                                                     static_cast<size_t>(end - start)));
        c->textcommand += u" sh";
      }
    }
  }
  return copied;
}

std::u16string TDocument::PasteResourceName(int32_t kind, int32_t from, const std::u16string& name) {
  if (name.empty() || kind < 1 || kind > 7 || from < 0 || static_cast<uint32_t>(from) >= pages.Count()) return name;
  const int32_t owner = -2 - from;  // the owner the page overlay registers a page's resources under
  if (pasteregistered.insert(from).second) {
    const TPageRec& source = pages[static_cast<uint32_t>(from)];
    const struct {
      bool has;
      int32_t pos;
    } categories[7] = {{source.hascolorspace, source.colorspacepos}, {source.hasxobject, source.xobjectpos},
                       {source.hasextgstate, source.extgstatepos},   {source.hasfont, source.fontpos},
                       {source.haspattern, source.patternpos},       {source.hasshading, source.shadingpos},
                       {source.hasproperties, source.propertiespos}};
    for (int k = 0; k < 7; ++k) {
      if (!categories[k].has || categories[k].pos <= 0) continue;
      resentrycache.erase(categories[k].pos);
      ParseKind(k + 1, categories[k].pos, owner, false);
    }
    MergeDuplicateRenames();
    // The records of the new names, read now: the page is interpreted with them at once.
    const uint32_t knowncolors = colors.Count();
    ReLoadNewRessPics();
    for (uint32_t i = knowncolors; i < colors.Count(); ++i) ReadInAColor(colors.GetObject(i));
    ReadInExtGState();
    ReadInProperties();
    ReadinShadings();
    LoadAllPictures();
    ReadFonts();
  }
  const std::optional<TOwnerRenames> renames = OwnerRenames(*this, owner, false);
  std::string narrow;
  if (!renames || !NarrowName(name, narrow)) return name;
  const auto& map = renames->maps.bykind[kind - 1];
  const auto it = map.find(narrow);
  return it == map.end() ? name : WidenBytes(it->second);
}

std::string TDocument::PastedObjectText(const ttext& o, int32_t target, int32_t& extra) {
  (void)target;
  std::string out;
  auto line = [&out](std::string_view s) {
    out.append(s);
    out.append(kPasteEol);
  };
  const int32_t from = o.page - 1;
  // The graphics state by the name it has on every page; a state in force without a name (one
  // several states left) is made again with its opacities.
  std::string gs;
  if (o.objtyp <= kObjPath) {
    std::u16string name;
    if (!o.gstatename.empty()) {
      name = PasteResourceName(TRessRename::rkExtGState, from, o.gstatename);
    } else if (o.gstatenr > 0 && static_cast<uint32_t>(o.gstatenr) <= GStates.Count()) {
      const TGStateRec& g = GStates[static_cast<uint32_t>(o.gstatenr - 1)];
      if (g.salpha != 1 || g.alpha != 1) name = AddGState(g.salpha, g.alpha);
    } else if (o.gstatenr < 0 && static_cast<size_t>(-o.gstatenr) <= gscombined.size()) {
      const TGStateCombination& g = gscombined[static_cast<size_t>(-o.gstatenr - 1)];
      if (g.salpha != 1 || g.alpha != 1) name = AddGState(g.salpha, g.alpha);
    }
    if (!name.empty()) gs = WideToByteString(name) + " gs";
  }
  auto gsline = [&] {
    if (!gs.empty()) line(gs);
  };
  switch (o.objtyp) {
    case kObjText: {
      if (o.fontnr < 0 || static_cast<uint32_t>(o.fontnr) >= fonts.Count() || !o.textobj) break;
      const TFontRec& font = fonts[static_cast<uint32_t>(o.fontnr)];
      std::u16string name = font.resname;
      if (font.dicttext.empty() && !font.allpages) {
        if (font.usepages && font.resnames)
          for (uint32_t u = 0; u < font.usepages->Count() && u < font.resnames->Count(); ++u)
            if ((*font.usepages)[u] == from && !(*font.resnames)[u].empty()) {
              name = (*font.resnames)[u];
              break;
            }
        name = PasteResourceName(TRessRename::rkFont, from, name);
      }
      if (name.empty()) break;
      const TTextObj& run = *o.textobj;
      const double off = run.startx;
      const TMatrixx& m = o.matrix0;
      const TMatrixx tm{m.a, m.b, m.c, m.d, static_cast<float>(m.e + off * m.a), static_cast<float>(m.f + off * m.b)};
      extra += 4;  // q, BT, ET, Q
      out.append(kPasteEol);
      line("q");
      line(PasteMatrix(o.matrix1) + " cm");
      gsline();
      line("BT");
      line(PasteMatrix(tm) + " Tm");
      // Both colours: a run may be stroked (render modes 1, 2, 5, 6).
      line(getColorCommand(o.col2, false));
      line(getColorCommand(o.col1, true));
      line(PasteNumber(run.wordspace) + " Tw");
      line(PasteNumber(run.hscale) + " Tz");
      line(PasteNumber(run.charspace) + " Tc");
      line(std::to_string(run.rendermode) + " Tr");
      line(PasteNumber(run.rise) + " Ts");
      line(WideToByteString(name) + " " + PasteNumber(o.fsizeisnegativ ? -o.fsizeTf : o.fsizeTf) + " Tf");
      line(PasteShowOperation(o.textcommand));
      line("ET");
      line("Q");
      break;
    }
    case kObjPicture: {
      if (o.bildnr == -1 || o.bildnr == -2) {
        // An inline image (or a picture whose resource is missing) as the regeneration writes it.
        if (o.bildnr == -1 && AppendInlineImageText(out, o)) extra += 2;
        break;
      }
      if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= bilder.Count()) break;
      const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
      const std::u16string name =
          b.toinclude && !b.toincludename.empty() ? b.toincludename : PasteResourceName(TRessRename::rkXObject, from, o.textcommand);
      if (name.empty()) break;
      extra += 2;  // q, Q
      out.append(kPasteEol);
      line("q");
      line(getColorCommand(o.col2, false));
      line(PasteMatrix(o.matrix0) + " cm");
      gsline();
      line(WideToByteString(name) + " Do");
      line("Q");
      break;
    }
    case kObjPath: {
      if (o.saveclippath) {
        line("q");
        break;
      }
      if (o.restoreclippath) {
        line("Q");
        break;
      }
      if (o.issh) {
        // The name was taken with the copy: "/Name sh".
        const std::string cmd = WideToByteString(o.textcommand);
        const size_t blank = cmd.find(' ');
        if (cmd.empty() || cmd[0] != '/' || blank == std::string::npos) break;
        const std::u16string name = PasteResourceName(TRessRename::rkShading, from, o.textcommand.substr(0, blank));
        extra += 2;
        gsline();
        line(" q");
        line(PasteMatrix(o.matrix0) + " cm");
        line(WideToByteString(name) + " sh Q");
        out.append(kPasteEol);
        break;
      }
      if (!o.path) break;
      out.append(kPasteEol);
      line(getColorCommand(o.col2, false));
      line(getColorCommand(o.col1, true));
      gsline();
      bool firstmove = true;
      const TPathList& path = *o.path;
      for (uint32_t s = 0; s < path.Count(); ++s) {
        const TPathPoint& p = path[s];
        if (p.closep) {
          line("h");
        } else if (p.drawn) {
          line(PasteNumber(std::fabs(p.slw)) + " w");
          if (p.iscurve)
            line(PasteNumber(p.cx1) + " " + PasteNumber(p.cy1) + " " + PasteNumber(p.cx2) + " " + PasteNumber(p.cy2) +
                 " " + PasteNumber(p.x2) + " " + PasteNumber(p.y2) + " c");
          else
            line(PasteNumber(p.x2) + " " + PasteNumber(p.y2) + " l");
        } else {
          if (firstmove) {
            firstmove = false;
            line(std::to_string(p.cap) + " J");
            line(std::to_string(p.join) + " j");
            std::string dash = "[";
            for (float d : p.dash) dash += PasteNumber(d) + " ";
            line(dash + "]" + std::to_string(p.dashphase) + " d");
          }
          line(PasteNumber(p.x2) + " " + PasteNumber(p.y2) + " m");
        }
      }
      line(" " + WideToByteString(o.textcommand));
      break;
    }
    default: break;
  }
  return out;
}

bool TDocument::PasteCopiedObjects(bool toback) {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count() || copytexte.Count() == 0) return false;
  const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  std::string before = "q\r\n", after = "\r\nQ\r\n";
  int32_t extra = 0;
  // From the last entry to the first: the page's painting order.
  for (uint32_t i = copytexte.Count(); i-- > 0;) after += PastedObjectText(copytexte[i], p - 1, extra);
  if (toback) {
    before = "q\r\n" + before + after + "Q\r\n";
    after.clear();
    extra += 2;
  }
  if (static_cast<int64_t>(page.contentlen) + static_cast<int64_t>(before.size() + after.size()) >
      limits::kMaxDecodedStreamBytes)
    return false;
  const std::string& pasted = toback ? before : after;
  ActivateRessourcenForSaveing(reinterpret_cast<const uint8_t*>(pasted.data()), static_cast<int32_t>(pasted.size()));
  AddToPageSourceCode(WidenBytes(before), WidenBytes(after));
  pasteselcounter = static_cast<int32_t>(copytexte.Count()) + extra;
  return true;
}

}  // namespace vellumor
