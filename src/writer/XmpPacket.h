// The XMP metadata packet a save writes: the document information in the Dublin Core, XMP
// basic and PDF vocabularies, and the PDF/A-1b identification when the save makes PDF/A.
#pragma once

#include <string>
#include <string_view>

namespace vellumor {

struct TXmpValues {
  std::u16string producer, creatortool, author, title, subject, keywords;
  std::string createdate, modifydate;  // "YYYY-MM-DDTHH:MM:SS+HH:MM"; empty: the element is left out
  bool pdfa = false;
};

// Text as XML character data in UTF-8: "&", "<" and ">" escaped, and what XML 1.0 cannot hold
// (control characters other than tab, line feed and carriage return, U+FFFE, U+FFFF) left out.
std::string XmlText(std::u16string_view text);

// The packet, from "<?xpacket begin=" to "<?xpacket end="w"?>", lines ending with CR.
std::string BuildXmpPacket(const TXmpValues& v);

}  // namespace vellumor
