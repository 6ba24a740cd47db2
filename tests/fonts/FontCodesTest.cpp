// The document's code conversions through the current font, and the Unicode text of the codes
// that real files show, compared with what pdftotext reads from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/GlyphTables.h"
#include "support/PagePdfs.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::AddRun;

// The order of the steps matters, because the conversions read state kept in the form: first the
// current font, later the current run. No file is opened; the one record is filled by hand.
TEST(FontCodes, MainWindowConvertsThroughTheCurrentFont) {
  TDocument form;
  TFontRec* font = form.fonts.Add();
  font->fonttype = 2;
  font->encodingindex = kMacRomanColumn;
  font->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>();
  form.afont = nullptr;
  EXPECT_EQ(form.GetTextFromNtextW(u"\x8E"), u"\u017D");  // no font: WinAnsi
  // The call is made for its side effect and its result dropped: it makes record 0 the current
  // font. From here on code 8E reads through the MacRoman column, as U+00E9 and no longer as
  // U+017D.
  form.fonts.GetObject(0);
  EXPECT_EQ(form.GetTextFromNtextW(u"\x8E"), u"\u00E9");
  // A column named in the call wins over the current font's, so the same code gives the WinAnsi
  // character again.
  EXPECT_EQ(form.getstrincharset0(u"\x8E", kWinAnsiColumn, true), u"\u017D");

  // The range shifts codes by 33: code 33, "!", gives 65 + (33 - 32) = 66, "B", and the way back
  // takes 66 to 33.
  TToUnicodeRange* r = font->tounicode->Add();
  r->from = 32;
  r->to = 126;
  r->dest = 65;
  EXPECT_EQ(form.ProcessToUnicode(u"!"), u"B");
  EXPECT_EQ(form.ProcessFROMUnicode(u"B"), u"!");

  // The readable text goes through the current run's font; without a run the codes stay.
  form.atext = nullptr;
  EXPECT_EQ(form.MakeUpStr2tt2W(u"!"), u"!");
  AddRun(form, 0, u"!", 10, 10);
  // The run added with font 0 becomes the current one, so the text that stayed "!" a moment ago
  // now passes through that font's range.
  EXPECT_EQ(form.MakeUpStr2tt2W(u"!"), u"B");
  // #101 is octal for 65, "A", which the range takes back to code 32, the blank after the "!"
  // here.
  EXPECT_EQ(form.DeMakeUpStrtt2tt2(u"B#101", 0, true), u"! ");
  // There is no font 7, so the text comes back unchanged.
  EXPECT_EQ(form.DeMakeUpStrtt2tt2(u"B", 7, false), u"B");
}

// ---- the codes real files show, against pdftotext ----

namespace {

// The strings a page's content shows, each with the resource name of its font: a small reader
// of Tf, Tj, TJ, ' and ".
struct Shown {
  // Keeps the leading slash, since FontOfPage compares it with resource names that have one too.
  std::string fontname;
  std::string bytes;
};

// Walks the content once, token by token. Strings collect until an operator comes; a showing
// operator emits them under the font of the latest Tf, and whatever the operator was, the list is
// then emptied.
std::vector<Shown> ShownStrings(const std::vector<uint8_t>& content) {
  std::vector<Shown> out;
  std::string font;
  std::string lastname;
  std::vector<std::string> strings;  // operands since the last operator
  const std::string s(content.begin(), content.end());
  std::size_t i = 0;
  // Works for hex digits alone, which the caller has filtered with isxdigit. Setting bit 0x20
  // lowers a letter, so "A" and "a" both give 10.
  auto hexval = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '(') {
      std::string str;
      int depth = 1;
      ++i;
      while (i < s.size() && depth > 0) {
        char d = s[i++];
        // Escapes are taken before parentheses are counted, so \( and \) go into the string
        // without changing the depth.
        if (d == '\\' && i < s.size()) {
          char e = s[i++];
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            // At most two more octal digits follow the first: \101 gives 65, and in \1012 the "2"
            // is an ordinary character.
            for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
            str += static_cast<char>(v);
          } else if (e == 'n') str += '\n';
          else if (e == 'r') str += '\r';
          else if (e == 't') str += '\t';
          else if (e == 'b') str += '\b';
          else if (e == 'f') str += '\f';
          else if (e == '\r' || e == '\n') {
            // A backslash at a line end joins the lines and adds nothing to the string; CR LF
            // counts as one line end.
            if (e == '\r' && i < s.size() && s[i] == '\n') ++i;
          } else str += e;
          continue;
        }
        if (d == '(') ++depth;
        if (d == ')' && --depth == 0) break;
        str += d;
      }
      strings.push_back(str);
    } else if (c == '<' && i + 1 < s.size() && s[i + 1] != '<') {
      std::string digits;
      for (++i; i < s.size() && s[i] != '>'; ++i)
        if (std::isxdigit(static_cast<unsigned char>(s[i]))) digits += s[i];
      ++i;
      // A missing last digit counts as 0, so <414> gives the bytes 41 40.
      if (digits.size() % 2) digits += '0';
      std::string str;
      for (std::size_t k = 0; k < digits.size(); k += 2) str += static_cast<char>(hexval(digits[k]) * 16 + hexval(digits[k + 1]));
      strings.push_back(str);
    } else if (c == '/') {
      std::size_t j = i + 1;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && !std::strchr("/[]()<>{}%", s[j])) ++j;
      lastname = s.substr(i, j - i);
      i = j;
    } else if (c == '%') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'' || c == '"') {
      std::size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '\'' || s[j] == '"' || s[j] == '*')) ++j;
      const std::string op = s.substr(i, j - i);
      i = j;
      // In "/F1 10 Tf" the size is passed over character by character, so the last name seen is
      // still the font's.
      if (op == "Tf") font = lastname;
      if (op == "Tj" || op == "TJ" || op == "'" || op == "\"")
        for (const std::string& str : strings) out.push_back({font, str});
      if (op == "BI") {  // skip inline image data
        // Image data could look like strings and operators, so reading resumes after the next
        // "EI", or stops at the end when there is none.
        const std::size_t end = s.find("EI", i);
        i = end == std::string::npos ? s.size() : end + 2;
      }
      strings.clear();
    } else {
      ++i;
    }
  }
  return out;
}

// Characters to compare: no blanks, ligatures spelled out.
std::map<char16_t, int> Characters(const std::u16string& text) {
  // Counting characters makes the comparison independent of the order in which the two readers
  // give the text.
  std::map<char16_t, int> counts;
  auto add = [&counts](char16_t c) {
    if (c > 0x20 && c != 0xA0 && c != 0xFFFF && c != 0xFEFF) ++counts[c];
  };
  for (char16_t c : text) {
    switch (c) {
      case 0xFB00: add(u'f'); add(u'f'); break;
      case 0xFB01: add(u'f'); add(u'i'); break;
      case 0xFB02: add(u'f'); add(u'l'); break;
      case 0xFB03: add(u'f'); add(u'f'); add(u'i'); break;
      case 0xFB04: add(u'f'); add(u'f'); add(u'l'); break;
      default: add(c);
    }
  }
  return counts;
}

// The font record a page uses under a resource name.
int32_t FontOfPage(TDocument& form, int32_t page, const std::string& name) {
  const std::u16string wanted(name.begin(), name.end());
  for (uint32_t f = 0; f < form.fonts.Count(); ++f) {
    TFontRec& font = form.fonts[f];
    if (!font.resnames || !font.usepages) continue;
    // The two lists run in parallel: entry k of both describes one use of the font, a name on a
    // page. The same name on another page may mean another font.
    for (uint32_t k = 0; k < font.resnames->Count() && k < font.usepages->Count(); ++k)
      if ((*font.resnames)[k] == wanted && (*font.usepages)[k] == page) return static_cast<int32_t>(f);
  }
  return -1;
}

}  // namespace

TEST(FontCodesOracle, CorpusTextAgreesWithPdftotext) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  // Files with enough text on page 1 and one character per code in their ToUnicode maps (a map
  // giving a whole word for one glyph cannot be held by a record's ranges).
  const char* files[] = {
      "py-pdf/002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf",
      "py-pdf/004-pdflatex-4-pages_pdflatex-4-pages.pdf",
      "py-pdf/006-pdflatex-outline_pdflatex-outline.pdf",
      "py-pdf/011-google-doc-document_google-doc-document.pdf",
      "py-pdf/013-reportlab-overlay_reportlab-overlay.pdf",
      "py-pdf/016-libre-office-link_libre-office-link.pdf",
      "py-pdf/026-latex-multicolumn_multicolumn.pdf",
  };
  TDocument form;
  int comparedFiles = 0;
  for (const char* name : files) {
    const std::filesystem::path file = testsupport::Corpus(name);
    if (!std::filesystem::exists(file)) continue;
    ASSERT_TRUE(form.openthePDFnow(file)) << name;
    ASSERT_GT(form.pages.Count(), 0u) << name;
    std::u16string ours;
    int unknownFonts = 0;
    for (const Shown& shown : ShownStrings(form.pages[0].content.Bytes())) {
      const int32_t fontnr = FontOfPage(form, 0, shown.fontname);
      if (fontnr < 0) {
        ++unknownFonts;
        continue;
      }
      // Besides giving the record, this makes it the current font, through which both conversions
      // below read the codes.
      TFontRec* font = form.fonts.GetObject(static_cast<uint32_t>(fontnr));
      std::u16string codes;
      const bool twobytes = font->hasdescendant && !font->singlebytecmap;
      for (std::size_t k = 0; k < shown.bytes.size(); k += twobytes ? 2 : 1) {
        uint32_t code = static_cast<uint8_t>(shown.bytes[k]);
        // The bytes 00 41 give code 41; a lone last byte is completed with 0, so 81 gives 8100.
        if (twobytes) code = code << 8 | (k + 1 < shown.bytes.size() ? static_cast<uint8_t>(shown.bytes[k + 1]) : 0);
        codes += code == 0 ? char16_t{0xFFFF} : static_cast<char16_t>(code);
      }
      ours += HasToUnicodeRanges(*font) ? form.ProcessToUnicode(codes) : form.GetTextFromNtextW(codes);
    }
    EXPECT_EQ(unknownFonts, 0) << name;
    const auto poppler = testsupport::Run({"pdftotext", "-raw", "-enc", "UTF-8", "-f", "1", "-l", "1", file.string(), "-"});
    ASSERT_EQ(poppler.status, 0) << name;
    const auto mine = Characters(ours);
    const auto theirs = Characters(Utf8ToUtf16(poppler.out));
    int total = 0, found = 0, theirsTotal = 0;
    std::u16string missing;
    for (const auto& [c, n] : mine) {
      total += n;
      auto it = theirs.find(c);
      // With five of a character here and three there, three count as found, and the character is
      // listed once as missing.
      const int both = it == theirs.end() ? 0 : std::min(n, it->second);
      found += both;
      if (both < n) missing += c;
    }
    for (const auto& [c, n] : theirs) theirsTotal += n;
    ASSERT_GT(total, 20) << name;
    // Of 200 characters read here, 194 must also be in pdftotext's text. The next check turns it
    // round, so that reading just a few characters correctly is not enough.
    EXPECT_GE(found, total * 97 / 100) << name << " characters pdftotext lacks: " << testsupport::ShowUtf16(missing);
    EXPECT_GE(found, theirsTotal * 90 / 100) << name;
    ++comparedFiles;
  }
  // Absent corpus files are skipped above; this keeps the test from passing with hardly anything
  // compared.
  EXPECT_GE(comparedFiles, 6);
}
