// Where bookmarks, destinations and actions lead: a page of the open document and a point on it,
// x from the left edge, y down from the top of the page's visible box. Texts are read with the
// document's tokenizer over a buffer of their own; the document's file and cursor are restored.
//
// Named destinations resolve through DestNames: a string through the name tree's entries, a name
// through the catalog's /Dests dictionary. A name that leads back to one resolved before ends the
// search, so entries naming each other cannot loop.
#include <set>

#include "core/Helpers.h"
#include "document/Document.h"
#include "document/TokenText.h"
#include "pages/CombinerText.h"

namespace vellumor {

namespace {

// The top of the box a page is shown with: the crop box clipped to the media box, or the media box.
float VisibleTop(const TPageRec& page) {
  if (!page.hascropbox) return page.mediabox.y2;
  return std::min(page.cropbox.y2, page.mediabox.y2);
}

// The first tokens of a text (one byte per unit), empty tokens left out.
std::vector<std::string> TextTokens(TPdfFile& f, const std::string& text, size_t most) {
  std::vector<std::string> t;
  TBufferSwap swap(f, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  while (f.fpos < f.flen && t.size() < most) {
    std::string tok = f.ReadToken();
    if (!tok.empty()) t.push_back(std::move(tok));
  }
  return t;
}

// A string or name key as DestNames compares it: a string by its bytes, a name as written.
std::string DestKey(const std::string& token) {
  if (IsStringToken(token)) return "s" + StringTokenBytes(token);
  return "n" + token;
}

// The text of a string token: its bytes, one unit each.
std::u16string TokenText(const std::string& token) {
  return BytesToUnits(IsStringToken(token) ? StringTokenBytes(token) : token);
}

}  // namespace

void TDocument::ParseDest(std::u16string_view desttoparse, bool& found, int32_t& seite, float& xp, float& yp) {
  std::string text = WideToByteString(desttoparse);
  std::set<std::string> visited;
  for (;;) {
    // "/Dest [ n g R /XYZ x y z ]" has eleven tokens at most.
    const std::vector<std::string> t = TextTokens(*this, text, 16);
    if (t.size() < 2 || (t[0] != "/Dest" && t[0] != "/D")) return;
    const std::string& value = t[1];
    if (IsStringToken(value) || value[0] == '/') {
      const std::string key = DestKey(value);
      if (!visited.insert(key).second) return;
      const TDestName* hit = nullptr;
      for (uint32_t i = 0; i < DestNames.Count() && !hit; ++i)
        if (DestKey(WideToByteString(DestNames[i].name)) == key) hit = &DestNames[i];
      if (!hit || hit->dest.empty()) return;
      text = WideToByteString(hit->dest);
      continue;
    }
    if (value != "[" || t.size() < 4) return;
    // A page reference, or (as remote destinations give it) a page index.
    int32_t obj = 0, gen = 0;
    size_t kindat = 0;
    bool byindex = false;
    if (t.size() >= 5 && t[4] == "R" && ParseInteger(t[2], obj) && ParseInteger(t[3], gen)) {
      kindat = 5;
    } else if (ParseInteger(t[2], obj) && !t[3].empty() && t[3][0] == '/') {
      kindat = 3;
      byindex = true;
    } else {
      return;
    }
    const std::string kind = kindat < t.size() ? t[kindat] : "";
    auto coordinate = [&](size_t i, double& v) {
      if (i >= t.size() || t[i] == "null" || t[i] == "]") return 1;  // absent: the default
      return TryStrToFloat(t[i], v) ? 2 : 0;
    };
    for (uint32_t i = 0; i < pages.Count(); ++i) {
      const TPageRec& page = pages[i];
      if (byindex ? static_cast<int32_t>(i) != obj : (page.obj != obj || page.gen != gen)) continue;
      float x = 0, y = 0;
      if (kind == "/XYZ") {
        double vx = 0, vy = 0;
        const int cx = coordinate(kindat + 1, vx), cy = coordinate(kindat + 2, vy);
        if (cx == 0 || cy == 0) continue;  // a number that cannot be read skips the page
        x = cx == 2 ? static_cast<float>(vx) : 0;
        y = VisibleTop(page) - (cy == 2 ? static_cast<float>(vy) : 0);
      }
      // The later of two pages with the same number wins.
      seite = static_cast<int32_t>(i) + 1;
      xp = x;
      yp = y;
      found = true;
    }
    return;
  }
}

void TDocument::ParseAction(std::u16string_view desttoparse, bool& found, int32_t& kind, int32_t& seite, float& xp,
                            float& yp, std::u16string& execute) {
  std::string type, uri, file, filegen, desttext;
  bool hasuri = false, hasfile = false, hasdest = false;
  {
    const std::string text = WideToByteString(desttoparse);
    TBufferSwap swap(*this, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    auto next = [&] {
      std::string tok;
      while (tok.empty() && fpos < flen) tok = ReadToken();
      return tok;
    };
    if (next() != "/A" || next() != "<<") return;
    int64_t depth = 1;
    std::string previous;
    while (fpos < flen) {
      std::string tok = next();
      if (tok.empty()) break;
      if (tok == "<<") {
        ++depth;
      } else if (tok.starts_with(">>")) {
        if (--depth == 0) break;
      }
      if (previous == "/S") type = tok;
      if (previous == "/URI") {
        uri = tok;
        hasuri = true;
      }
      if (tok == "/F") {
        file = next();
        hasfile = true;
        // A file given by reference: its generation follows.
        int32_t v = 0;
        if (ParseInteger(file, v)) filegen = next();
        previous.clear();
        continue;
      }
      if (tok == "/D") {
        std::string v = next();
        desttext = "/D " + v;
        if (v == "[") {
          for (int k = 0; k < 64 && fpos < flen; ++k) {
            v = next();
            desttext += " " + v;
            if (v == "]" || v.empty()) break;
          }
        }
        hasdest = true;
        previous.clear();
        continue;
      }
      previous = std::move(tok);
    }
  }
  if (type == "/GoTo" && hasdest) {
    ParseDest(BytesToUnits(desttext), found, seite, xp, yp);
    kind = 0;
  } else if (type == "/URI" && hasuri) {
    execute = TokenText(uri);
    found = true;
    kind = 1;
  } else if (type == "/Launch" && hasfile) {
    int32_t obj = 0, gen = 0;
    if (!ParseInteger(file, obj)) {
      execute = TokenText(file);
      found = true;
      kind = 1;
      return;
    }
    if (!ParseInteger(filegen, gen)) gen = 0;
    // The file specification, read from the document on a dictionary list of its own.
    const int32_t saved = fpos;
    const bool errorbefore = er;
    if (findobjstart(obj, gen)) {
      TDirsScope scope(*this);
      ReadDictToDirs();
      for (uint32_t k = 0; k < dirs->Count(); ++k) {
        const std::vector<std::string>& t = (*dirs)[k].tokens;
        if (t.size() < 2 || t[0] != "/F") continue;
        execute = TokenText(t[1]);
        found = true;
        kind = 1;
        break;
      }
    }
    er = errorbefore;
    fpos = saved;
  }
}

void TDocument::ParseBookMark(const TBookData* book0, bool& found, int32_t& seite, float& xp, float& yp) {
  if (!book0) return;
  found = false;
  if (book0->gotopage) {
    seite = book0->pagenr;
    xp = book0->xp;
    yp = book0->yp;
    found = true;
  } else if (!book0->a.empty()) {
    int32_t kind = 0;
    std::u16string execute;
    ParseAction(book0->a, found, kind, seite, xp, yp, execute);
    // A bookmark leads only to pages of this document.
    if (kind == 1) found = false;
  } else if (!book0->dest.empty()) {
    ParseDest(book0->dest, found, seite, xp, yp);
  }
}

void TDocument::CompleteDestNames() {
  const int32_t saved = fpos;
  const bool errorbefore = er;
  // The destination text of a value: an array, or a dictionary's /D array.
  auto desttext = [&](std::vector<std::string> t) -> std::u16string {
    int32_t a = 0, b = 0;
    if (t.size() == 3 && t[2] == "R" && ParseInteger(t[0], a) && ParseInteger(t[1], b)) t = ObjectValueTokens(*this, a, b);
    if (!t.empty() && t[0] == "<<") {
      std::vector<std::string> d;
      for (const TKeyTokens& e : SplitDictionary(t))
        if (e.key == "/D") d = e.value;
      if (d.size() == 3 && d[2] == "R" && ParseInteger(d[0], a) && ParseInteger(d[1], b)) d = ObjectValueTokens(*this, a, b);
      t = std::move(d);
    }
    if (t.empty() || t[0] != "[") return {};
    t.insert(t.begin(), "/D");
    return TokensAsLines(t, u"\r\n");
  };
  for (uint32_t i = 0; i < DestNames.Count(); ++i) {
    TDestName& d = DestNames[i];
    if (d.obj > 0 && d.dest.empty())
      d.dest = desttext({std::to_string(d.obj), std::to_string(d.gen), "R"});
  }
  if (rootsetted) {
    for (const TKeyTokens& e : SplitDictionary(ObjectValueTokens(*this, rootobj, rootgen))) {
      if (e.key != "/Dests") continue;
      std::vector<std::string> value = e.value;
      int32_t a = 0, b = 0;
      if (value.size() == 3 && value[2] == "R" && ParseInteger(value[0], a) && ParseInteger(value[1], b))
        value = ObjectValueTokens(*this, a, b);
      for (const TKeyTokens& n : SplitDictionary(value)) {
        TDestName* d = DestNames.Add();
        if (!d) break;
        d->name = BytesToUnits(n.key);
        d->dest = desttext(n.value);
      }
      break;
    }
  }
  er = errorbefore;
  fpos = saved;
}

}  // namespace vellumor
