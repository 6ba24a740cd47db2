// An opened document's records as text, for tests that compare two ways of opening a file: a
// difference names its page and field.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

#include "document/Document.h"
#include "support/TestSupport.h"

namespace testsupport {

namespace records {
inline std::string Utf8(const std::u16string& s) { return ShowUtf16(s); }
inline void Box(std::ostream& o, const vellumor::TPageBox& b) {
  o << '[' << b.x1 << ' ' << b.y1 << ' ' << b.x2 << ' ' << b.y2 << ']';
}
}  // namespace records

// Every record a page view, a save or a command reads after opening: pages with their boxes,
// entries, contents and annotations, fonts with their pages, pictures, graphics states, the
// outline, named destinations, attachments and scripts.
inline std::string DocumentRecords(vellumor::TDocument& d) {
  using namespace vellumor;
  using records::Box;
  using records::Utf8;
  std::ostringstream o;
  o << "pages " << d.pages.Count() << " er " << d.er << '\n';
  for (uint32_t p = 0; p < d.pages.Count(); ++p) {
    const TPageRec& page = d.pages[p];
    o << "page " << p + 1 << " obj " << page.obj << ' ' << page.gen << " media ";
    Box(o, page.mediabox);
    o << " show ";
    Box(o, page.pagebox);
    o << " crop " << page.hascropbox;
    Box(o, page.cropbox);
    o << " rotate " << page.rotate << " res " << page.hasresources << ' ' << page.ownresources << ' ' << page.respos
      << " fontpos " << page.fontpos << " xobjectpos " << page.xobjectpos << '\n';
    for (uint32_t i = 0; page.resdirs && i < page.resdirs->Count(); ++i) {
      o << "  entry";
      for (const std::string& t : (*page.resdirs)[i].Tokens()) o << ' ' << t;
      o << '\n';
    }
    for (uint32_t i = 0; page.contentrefs && i < page.contentrefs->Count(); ++i)
      o << "  content " << (*page.contentrefs)[i].obj << ' ' << (*page.contentrefs)[i].gen << '\n';
    for (uint32_t i = 0; page.annots && i < page.annots->Count(); ++i) {
      const TComment& c = (*page.annots)[i];
      o << "  annot " << c.comobj << ' ' << c.comgen << " kind " << c.kind << " calc " << c.calcorder << " checked "
        << c.ischecked << " appearances " << (c.apps ? c.apps->Count() : 0) << '\n';
    }
  }
  for (uint32_t i = 0; i < d.fonts.Count(); ++i) {
    const TFontRec& f = d.fonts[i];
    o << "font " << i << ' ' << Utf8(f.resname) << ' ' << Utf8(f.basefont) << " obj " << f.fontobj << " pages";
    for (uint32_t k = 0; f.usepages && k < f.usepages->Count(); ++k) o << ' ' << (*f.usepages)[k];
    o << '\n';
  }
  o << "pictures " << d.bilder.Count() << " gstates " << d.GStates.Count() << " colors " << d.colors.Count()
    << " patterns " << d.patterns.Count() << " shadings " << d.shadings.Count() << '\n';
  for (uint32_t i = 0; i < d.bilder.Count(); ++i) o << "picture " << i << " obj " << d.bilder[i].obj << '\n';
  for (const TOutlineItem& item : d.outlineitems)
    o << "outline " << item.parent << ' ' << Utf8(item.title) << ' ' << Utf8(item.destination) << '\n';
  for (uint32_t i = 0; i < d.DestNames.Count(); ++i) o << "dest " << Utf8(d.DestNames[i].dest) << '\n';
  o << "embedded " << d.EmbeddedFiles.Count() << " scripts " << d.java.Count() << '\n';
  return o.str();
}

}  // namespace testsupport
