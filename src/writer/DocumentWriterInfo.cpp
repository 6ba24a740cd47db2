// The document information a save writes twice: into the information dictionary and into an
// XMP packet, from the texts and dates the "Information" tab holds (headless: what the file
// held). Dates carry the zone offset in force on the date written, so a summer date and a
// winter date of the same zone differ as the clocks did.
//
// A document without an information dictionary gets one when the tab holds text; the trailer
// then names it.
#include <algorithm>

#include "core/DateTime.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "pages/CombinerText.h"
#include "writer/ObjectText.h"
#include "writer/XmpPacket.h"

namespace vellumor {

namespace {

constexpr const char* kInfoKeys[6] = {"/Producer", "/Creator", "/Author", "/Title", "/Subject", "/Keywords"};

TDateTime DateOf(const TInfoDate& d) {
  if (!d.hasdate) return {};
  TDateTime t{d.year, d.month, d.day, 0, 0, 0, true};
  if (d.hastime) {
    t.hour = d.hour;
    t.minute = d.minute;
    t.second = d.second;
  }
  return t;
}

bool IsManagedKey(const std::string& key) {
  if (key == "/CreationDate" || key == "/ModDate") return true;
  return std::any_of(std::begin(kInfoKeys), std::end(kInfoKeys), [&](const char* k) { return key == k; });
}

}  // namespace

void TDocument::NumberMetadata(TPdfWriter& w) {
  TDocumentObjectsPlan& plan = w.docplan;
  plan.metadataobj = plan.metadatagen = plan.infoobj = plan.infogen = 0;
  plan.newmetadata = plan.writeinfo = false;
  if (metadatasetted && RewritableNumber(w, metadataobj)) {
    plan.metadataobj = metadataobj;
    plan.metadatagen = metadatagen;
  } else if (pagessetted) {
    plan.metadataobj = ++w.lastobjnr;
    plan.newmetadata = true;
  }
  if (infosetted && infodir) {
    // An information dictionary that is also some other object the save writes stays as read.
    plan.writeinfo = RewritableNumber(w, infoobj);
    plan.infoobj = infoobj;
    plan.infogen = infogen;
  } else if (std::any_of(infotexts.begin(), infotexts.end(), [](const auto& t) { return t && !t->empty(); })) {
    plan.infoobj = ++w.lastobjnr;
    plan.writeinfo = true;
  }
  plan.metadataend = w.lastobjnr;
}

void TDocument::WriteXMPMetadata(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.metadataobj > 0 && !w.aborted) {
    TXmpValues v;
    std::u16string* texts[6] = {&v.producer, &v.creatortool, &v.author, &v.title, &v.subject, &v.keywords};
    for (size_t i = 0; i < 6; ++i) *texts[i] = infotexts[i].value_or(u"");
    v.createdate = XmpDateString(DateOf(infocreated));
    v.modifydate = XmpDateString(DateOf(infochanged));
    v.pdfa = createpdfa && !pdfawithoutclaim;
    const std::string packet = BuildXmpPacket(v);
    w.objpos = w.out.Position();
    w.StartObject(plan.metadataobj, plan.metadatagen);
    w.WritePDFLine("<</Type /Metadata");
    w.WritePDFLine("/Subtype /XML /Length " + std::to_string(packet.size()) + ">>");
    w.WritePDFLineLF("stream");
    w.WritePDFLine(packet);
    w.WritePDFLine("endstream");
    w.WritePDFLine("endobj");
  }
  w.lastobjnr = std::max(w.lastobjnr, plan.metadataend);
}

void TDocument::WriteInfoDictionary(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (!plan.writeinfo || w.aborted) return;
  const std::string created = PdfDateString(DateOf(infocreated));
  const std::string changed = PdfDateString(DateOf(infochanged));
  w.StartObject(plan.infoobj, plan.infogen);
  w.WritePDFLine("<<");
  // Entries the tab does not show (/Trapped, keys of other programs) as read, and a date the
  // document could not read, rather than none.
  for (uint32_t k = 0; infodir && k < infodir->Count(); ++k) {
    const std::vector<std::string>& t = (*infodir)[k].tokens;
    if (t.size() < 2) continue;
    const bool unread = (t[0] == "/CreationDate" && created.empty()) || (t[0] == "/ModDate" && changed.empty());
    if (IsManagedKey(t[0]) && !unread) continue;
    std::string entry;
    for (const std::string& tok : t) {
      if (!entry.empty()) entry += ' ';
      entry += tok;
    }
    if (IsWholeValueText(entry)) w.WritePDFLine(entry);
  }
  for (size_t i = 0; i < 6; ++i)
    w.WritePDFLine(std::string(kInfoKeys[i]) + " " + TextStringLiteral(infotexts[i].value_or(u"")));
  if (!created.empty()) w.WritePDFLine("/CreationDate (" + created + ")");
  if (!changed.empty()) w.WritePDFLine("/ModDate (" + changed + ")");
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

}  // namespace vellumor
