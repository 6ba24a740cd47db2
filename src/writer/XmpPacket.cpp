/*
 * Turns the document information into an XMP packet, built front to back in one string.
 * BuildXmpPacket appends fixed RDF/XML lines and passes the UTF-16 values through XmlText, which
 * filters and escapes them; the dates and the PDF/A block depend on what the caller filled in.
 */
#include "writer/XmpPacket.h"

#include "core/PdfStrings.h"

namespace vellumor {

std::string XmlText(std::u16string_view text) {
  std::u16string kept;
  kept.reserve(text.size());
  for (char16_t u : text) {
    // Dropped while still UTF-16, where each of these characters is a single unit; surrogate pairs
    // pass through untouched.
    if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF) continue;
    kept += u;
  }
  std::string out;
  // Going byte by byte cannot split a character: UTF-8 uses bytes below 0x80 for ASCII alone.
  // Quotes stay as they are, so the result fits element content, not an attribute value.
  for (char c : Utf16ToUtf8(kept)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string BuildXmpPacket(const TXmpValues& v) {
  std::string p;
  auto line = [&](const std::string& l) {
    p += l;
    p += '\r';
  };
  line("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\" ?>");
  line("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1-702\">");
  line("   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
  line("      <rdf:Description rdf:about=\"\"");
  line("            xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
  line("            xmlns:xmpGImg=\"http://ns.adobe.com/xap/1.0/g/img/\">");
  line("         <xmp:CreatorTool>" + XmlText(v.creatortool) + "</xmp:CreatorTool>");
  // The dates skip XmlText and must hold no markup characters.
  if (!v.createdate.empty()) line("         <xmp:CreateDate>" + v.createdate + "</xmp:CreateDate>");
  if (!v.modifydate.empty()) line("         <xmp:ModifyDate>" + v.modifydate + "</xmp:ModifyDate>");
  line("      </rdf:Description>");
  line("         <rdf:Description rdf:about=\"\"");
  line("            xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
  line("         <dc:format>application/pdf</dc:format>");
  // A Dublin Core element holding one item of an rdf:Alt, rdf:Seq or rdf:Bag.
  auto element = [&](const char* name, const char* container, const char* li, std::u16string_view text) {
    line(std::string("         <dc:") + name + ">");
    line(std::string("            <rdf:") + container + ">");
    // The li argument brings its own leading space. A title "A&B" gives <rdf:li
    // xml:lang="x-default">A&amp;B</rdf:li>; an empty text still writes the element with an empty
    // item.
    line(std::string("               <rdf:li") + li + ">" + XmlText(text) + "</rdf:li>");
    line(std::string("            </rdf:") + container + ">");
    line(std::string("         </dc:") + name + ">");
  };
  element("title", "Alt", " xml:lang=\"x-default\"", v.title);
  element("description", "Alt", " xml:lang=\"x-default\"", v.subject);
  element("creator", "Seq", "", v.author);
  element("subject", "Bag", "", v.keywords);
  line("      </rdf:Description>");
  line("      <rdf:Description rdf:about=\"\"");
  line("            xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">");
  line("         <pdf:Producer>" + XmlText(v.producer) + "</pdf:Producer>");
  // The same string as dc:subject above, so the two entries agree.
  line("         <pdf:Keywords>" + XmlText(v.keywords) + "</pdf:Keywords>");
  line("      </rdf:Description>");
  if (v.pdfa) {
    line("      <rdf:Description rdf:about=\"\"");
    line("            xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">");
    line("         <pdfaid:part>1</pdfaid:part>");
    line("         <pdfaid:conformance>B</pdfaid:conformance>");
    line("      </rdf:Description>");
  }
  line("   </rdf:RDF>");
  line("</x:xmpmeta>");
  // Appended without line, so no CR follows the end marker; "w" declares the packet writable.
  p += "<?xpacket end=\"w\"?>";
  return p;
}

}  // namespace vellumor
