// The object clipboard: deep copies of selected page objects, written back as operators of their
// own after (on top of) or before (behind) a page's content.
//
// Pasted operators may only name resources the target page has. The names an object used on its
// own page are looked up in that page's resource dictionaries, which are given names valid on
// every page exactly as a split form's resources are (a graphics state or a font written in
// place in the dictionary gets one too); what a page's dictionaries do not give (fonts, pictures
// and states the program added) already goes by one name on every page.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/FileTokens.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "document/Document.h"
#include "interpret/ResourceIndex.h"
#include "interpret/ResourceRenaming.h"
#include "objectedit/ContentOperators.h"

namespace vellumor {

namespace {

constexpr const char* kPasteEol = "\r\n";

// The numbers, and strings without a byte, before a TJ array's first glyph moved the run's start,
// which its text matrix holds already: written again they would move the run twice as far.
std::string WithoutLeadingAdjustments(std::string show, size_t end) {
  if (end < 2 || show.compare(end - 2, 2, "TJ") != 0) return show;
  const size_t open = show.find('[');
  if (open == std::string::npos || open > end) return show;
  bool dropped = false;
  // The array from its first glyph on.
  auto from = [&](size_t at) { return dropped ? show.erase(open + 1, at - open - 1) : show; };
  for (size_t at = open + 1; at < end;) {
    const char c = show[at];
    if (IsFileWhite(static_cast<uint8_t>(c))) {
      ++at;
    } else if (c == '(') {
      size_t p = at + 1;
      for (int depth = 1; p < end && depth > 0; ++p) {
        if (show[p] == '\\')
          ++p;
        else if (show[p] == '(')
          ++depth;
        else if (show[p] == ')')
          --depth;
      }
      if (p - at > 2) return from(at);
      at = p;
      dropped = true;
    } else if (c == '<') {
      const size_t close = show.find('>', at + 1);
      if (close == std::string::npos || close > end) return show;
      for (size_t p = at + 1; p < close; ++p)
        if (!IsFileWhite(static_cast<uint8_t>(show[p]))) return from(at);
      at = close + 1;
      dropped = true;
    } else if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
      while (at < end && !IsFileWhite(static_cast<uint8_t>(show[at])) && show[at] != '(' && show[at] != '<' && show[at] != ']') ++at;
      dropped = true;
    } else {
      return show;  // the array's end before any glyph, or something it cannot read
    }
  }
  return show;
}

// A run shown by ' or " goes back with Tj: the line move and spacings those operators make are
// in the run's text matrix and state already, and a lone " would lack its two numbers.
std::string PasteShowOperation(const std::u16string& textcommand) {
  std::string show = WideToByteString(textcommand);
  size_t end = show.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return show;
  if (show[end] != '\'' && show[end] != '"') return WithoutLeadingAdjustments(std::move(show), end + 1);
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
  uint32_t selected = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == nr && texte[i].selected) ++selected;
  if (selected == 0) return false;
  ClearCopyTexte();
  // One block for the copies: grown a hundred records at a time, it moved every copy once per
  // hundred.
  copytexte.SetBufferSize(selected);
  for (uint32_t i = texte.Count(); i-- > 0;) {
    ttext& o = texte[i];
    if (o.page != nr || !o.selected) continue;
    ttext* c = copytexte.Add();
    if (!c) break;
    // The per-character arrays serve painting and typing, never a paste: they stay out of the
    // copy instead of being copied and dropped.
    std::vector<float> gwids = std::move(o.gwids), adds = std::move(o.adds), wids = std::move(o.wids);
    *c = o;
    o.gwids = std::move(gwids);
    o.adds = std::move(adds);
    o.wids = std::move(wids);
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
  return true;
}

// What one paste writes, and what it reads once instead of once per object.
struct TDocument::TPasteWriting {
  std::string out;
  int32_t extra = 0;  // list entries made besides the objects (q, BT, ET, Q)
  // A source page's renames: each reading copies its maps.
  std::optional<TOwnerRenames> renames;
  int32_t renamesfrom = -1;  // the page (from 0) they are of; -1 none read
  // Names and colour operators by what they were made from: a page's objects share a few.
  std::unordered_map<std::u16string, std::u16string> names;
  std::unordered_map<uint64_t, std::string> colors;
  // Every distinct piece of the paste that names a resource, once: the names the save must keep
  // are found in these without reading the whole paste again.
  std::unordered_set<std::string> namingseen;
  std::string naming;
  void Naming(std::string_view piece) {
    if (namingseen.emplace(piece).second) {
      naming.append(piece);
      naming.append(kPasteEol);
    }
  }
  void Line(std::string_view s) {
    out.append(s);
    out.append(kPasteEol);
  }
  void Number(double v) { out.append(PlainNumberText(static_cast<float>(v))); }
  void Matrix(const TMatrixx& m) {
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
      Number(v);
      out.push_back(' ');
    }
  }
};

std::u16string TDocument::PasteResourceName(int32_t kind, int32_t from, const std::u16string& name, TPasteWriting& w) {
  if (name.empty() || kind < 1 || kind > 7 || from < 0 || static_cast<uint32_t>(from) >= pages.Count()) return name;
  std::u16string key = name;
  key.push_back(static_cast<char16_t>(kind));
  key.push_back(static_cast<char16_t>(from & 0xFFFF));
  key.push_back(static_cast<char16_t>(from >> 16));
  if (const auto known = w.names.find(key); known != w.names.end()) return known->second;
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
    // Merged renames may give names read before another.
    w.names.clear();
    w.renamesfrom = -1;
  }
  if (w.renamesfrom != from) {
    w.renames = OwnerRenames(*this, owner, false);
    w.renamesfrom = from;
  }
  std::u16string found = name;
  std::string narrow;
  if (w.renames && NarrowName(name, narrow)) {
    const auto& map = w.renames->maps.bykind[kind - 1];
    if (const auto it = map.find(narrow); it != map.end()) found = WidenBytes(it->second);
  }
  w.names.emplace(std::move(key), found);
  return found;
}

void TDocument::WritePastedObject(const ttext& o, TPasteWriting& w) {
  std::string& out = w.out;
  auto colorline = [&](uint32_t color, bool stroke) {
    const uint64_t key = (uint64_t{color} << 1) | (stroke ? 1 : 0);
    auto it = w.colors.find(key);
    if (it == w.colors.end()) {
      it = w.colors.emplace(key, getColorCommand(color, stroke)).first;
      w.Naming(it->second);
    }
    w.Line(it->second);
  };
  const int32_t from = o.page - 1;
  // The graphics state by the name it has on every page; a state in force without a name (one
  // several states left) is made again with its opacities.
  std::string gs;
  if (o.objtyp <= kObjPath) {
    std::u16string name;
    if (!o.gstatename.empty()) {
      name = PasteResourceName(TRessRename::rkExtGState, from, o.gstatename, w);
    } else if (o.gstatenr > 0 && static_cast<uint32_t>(o.gstatenr) <= GStates.Count()) {
      const TGStateRec& g = GStates[static_cast<uint32_t>(o.gstatenr - 1)];
      if (g.salpha != 1 || g.alpha != 1) name = AddGState(g.salpha, g.alpha);
    } else if (o.gstatenr < 0 && static_cast<size_t>(-o.gstatenr) <= gscombined.size()) {
      const TGStateCombination& g = gscombined[static_cast<size_t>(-o.gstatenr - 1)];
      if (g.salpha != 1 || g.alpha != 1) name = AddGState(g.salpha, g.alpha);
    }
    if (!name.empty()) {
      gs = WideToByteString(name) + " gs";
      w.Naming(gs);
    }
  }
  auto gsline = [&] {
    if (!gs.empty()) w.Line(gs);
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
        name = PasteResourceName(TRessRename::rkFont, from, name, w);
      }
      if (name.empty()) break;
      const TTextObj& run = *o.textobj;
      const double off = run.startx;
      const TMatrixx& m = o.matrix0;
      const TMatrixx tm{m.a, m.b, m.c, m.d, static_cast<float>(m.e + off * m.a), static_cast<float>(m.f + off * m.b)};
      w.extra += 4;  // q, BT, ET, Q
      out.append(kPasteEol);
      w.Line("q");
      // A run drawn under the page's own space needs no matrix of its own.
      const TMatrixx& cm = o.matrix1;
      if (cm.a != 1 || cm.b != 0 || cm.c != 0 || cm.d != 1 || cm.e != 0 || cm.f != 0) {
        w.Matrix(cm);
        w.Line("cm");
      }
      gsline();
      w.Line("BT");
      w.Matrix(tm);
      w.Line("Tm");
      // Both colours: a run may be stroked (render modes 1, 2, 5, 6).
      colorline(o.col2, false);
      colorline(o.col1, true);
      w.Number(run.wordspace);
      w.Line(" Tw");
      w.Number(run.hscale);
      w.Line(" Tz");
      w.Number(run.charspace);
      w.Line(" Tc");
      out.append(std::to_string(run.rendermode));
      w.Line(" Tr");
      w.Number(run.rise);
      w.Line(" Ts");
      const size_t tf = out.size();
      out.append(WideToByteString(name));
      out.push_back(' ');
      w.Number(o.fsizeisnegativ ? -o.fsizeTf : o.fsizeTf);
      out.append(" Tf");
      w.Naming(std::string_view(out).substr(tf));
      out.append(kPasteEol);
      w.Line(PasteShowOperation(o.textcommand));
      w.Line("ET");
      w.Line("Q");
      break;
    }
    case kObjPicture: {
      if (o.bildnr == -1 || o.bildnr == -2) {
        // An inline image (or a picture whose resource is missing) as the regeneration writes it.
        const size_t at = out.size();
        if (o.bildnr == -1 && AppendInlineImageText(out, o)) {
          w.extra += 2;
          w.Naming(std::string_view(out).substr(at));
        }
        break;
      }
      if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= bilder.Count()) break;
      const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
      const std::u16string name = b.toinclude && !b.toincludename.empty()
                                      ? b.toincludename
                                      : PasteResourceName(TRessRename::rkXObject, from, o.textcommand, w);
      if (name.empty()) break;
      w.extra += 2;  // q, Q
      out.append(kPasteEol);
      w.Line("q");
      colorline(o.col2, false);
      w.Matrix(o.matrix0);
      w.Line("cm");
      gsline();
      const std::string draw = WideToByteString(name) + " Do";
      w.Naming(draw);
      w.Line(draw);
      w.Line("Q");
      break;
    }
    case kObjPath: {
      if (o.saveclippath) {
        w.Line("q");
        break;
      }
      if (o.restoreclippath) {
        w.Line("Q");
        break;
      }
      if (o.issh) {
        // The name was taken with the copy: "/Name sh".
        const std::string cmd = WideToByteString(o.textcommand);
        const size_t blank = cmd.find(' ');
        if (cmd.empty() || cmd[0] != '/' || blank == std::string::npos) break;
        const std::u16string name =
            PasteResourceName(TRessRename::rkShading, from, o.textcommand.substr(0, blank), w);
        w.extra += 2;
        gsline();
        w.Line(" q");
        w.Matrix(o.matrix0);
        w.Line("cm");
        const std::string paint = WideToByteString(name) + " sh Q";
        w.Naming(paint);
        w.Line(paint);
        out.append(kPasteEol);
        break;
      }
      if (!o.path) break;
      out.append(kPasteEol);
      colorline(o.col2, false);
      colorline(o.col1, true);
      gsline();
      bool firstmove = true;
      // A width goes with the first drawn segment and again only where it changes: each segment
      // still reads the width it had.
      std::string width;
      const TPathList& path = *o.path;
      for (uint32_t s = 0; s < path.Count(); ++s) {
        const TPathPoint& p = path[s];
        if (p.closep) {
          w.Line("h");
        } else if (p.drawn) {
          const std::string_view slw = PlainNumberText(std::fabs(p.slw));
          if (width.empty() || slw != width) {
            width.assign(slw);
            out.append(width);
            w.Line(" w");
          }
          if (p.iscurve) {
            for (float v : {p.cx1, p.cy1, p.cx2, p.cy2}) {
              w.Number(v);
              out.push_back(' ');
            }
          }
          w.Number(p.x2);
          out.push_back(' ');
          w.Number(p.y2);
          w.Line(p.iscurve ? " c" : " l");
        } else {
          if (firstmove) {
            firstmove = false;
            out.append(std::to_string(p.cap));
            w.Line(" J");
            out.append(std::to_string(p.join));
            w.Line(" j");
            out.push_back('[');
            for (float d : p.dash) {
              w.Number(d);
              out.push_back(' ');
            }
            out.append("]" + std::to_string(p.dashphase));
            w.Line(" d");
          }
          w.Number(p.x2);
          out.push_back(' ');
          w.Number(p.y2);
          w.Line(" m");
        }
      }
      out.push_back(' ');
      w.Line(WideToByteString(o.textcommand));
      break;
    }
    default: break;
  }
}

bool TDocument::PasteCopiedObjects(bool toback) {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count() || copytexte.Count() == 0) return false;
  const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  TPasteWriting w;
  w.out.reserve(static_cast<size_t>(copytexte.Count()) * 160 + 16);
  w.out = "\r\nQ\r\n";
  // From the last entry to the first: the page's painting order.
  for (uint32_t i = copytexte.Count(); i-- > 0;) WritePastedObject(copytexte[i], w);
  std::string before = "q\r\n";
  if (toback) {
    before = "q\r\nq\r\n" + w.out + "Q\r\n";
    w.out.clear();
    w.extra += 2;
  }
  const std::string& after = w.out;
  if (static_cast<int64_t>(page.contentlen) + static_cast<int64_t>(before.size() + after.size()) >
      limits::kMaxDecodedStreamBytes)
    return false;
  ActivateRessourcenForSaveing(reinterpret_cast<const uint8_t*>(w.naming.data()), static_cast<int32_t>(w.naming.size()));
  AddToPageSourceCode(std::string_view(before), std::string_view(after));
  pasteselcounter = static_cast<int32_t>(copytexte.Count()) + w.extra;
  return true;
}

}  // namespace vellumor
