// Small PDF files written in a test: numbered object bodies in, a classic file with a correct
// cross-reference table out. Tests check what they build with qpdf --check before they rely on it.
// Header-only with no test framework, so the benchmarks write their files with it too.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace minipdf {

// Data compressed for /FlateDecode (zlib's default level).
inline std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

// A stream object body with the right /Length; `dict` is the dictionary's inside.
inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A text string as UTF-16BE hexadecimal with the byte-order mark.
inline std::string HexUtf16(const std::u16string& text) {
  std::string out = "<FEFF";
  char buf[8];
  for (char16_t u : text) {
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(u));
    out += buf;
  }
  return out + ">";
}

// Objects are numbered from 1 in the order given; object 1 is the catalog unless `root` says
// otherwise. An empty body leaves its number free (a missing object).
struct Document {
  std::string version = "1.7";
  std::vector<std::string> objects;
  std::string trailer;  // extra trailer entries
  int root = 1;

  int Add(const std::string& body) {
    objects.push_back(body);
    return static_cast<int>(objects.size());
  }

  std::string Build() const {
    std::string out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(out.size());
      if (!objects[i].empty()) out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char row[32];
    for (size_t i = 0; i < objects.size(); ++i) {
      const bool free = objects[i].empty();
      std::snprintf(row, sizeof row, "%010zu 00000 %c \n", free ? 0 : offsets[i], free ? 'f' : 'n');
      out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(root) + " 0 R " +
           trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }
};

// A file of the object bodies numbered 1, 2, ... in order, object 1 the catalog.
inline std::string Build(const std::vector<std::string>& objects, const std::string& version = "1.4") {
  Document d;
  d.version = version;
  d.objects = objects;
  return d.Build();
}

// Appends an incremental update to a built file: the objects replace or add numbers.
inline std::string Update(const std::string& base, const std::map<int, std::string>& changed, int size, int root = 1) {
  size_t prev = base.rfind("startxref");
  prev = std::stoul(base.substr(prev + 9));
  std::string out = base;
  std::map<int, size_t> offsets;
  for (const auto& [n, body] : changed) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n";
  char row[32];
  for (const auto& [n, o] : offsets) {
    out += std::to_string(n) + " 1\n";
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", o);
    out += row;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(root) + " 0 R /Prev " +
         std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A catalog, a page tree with `pages` pages of the given media box, and room for more objects:
// objects 1 (catalog, with `catalogextra`), 2 (page tree), 3.. (pages).
inline Document Pages(int pages, const std::string& catalogextra = "", const std::string& mediabox = "0 0 612 792") {
  Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R " + catalogextra + " >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediabox + "] >>");
  return d;
}

// One page of the given box drawing `content`, with Helvetica as /F1; `pageextra` goes into the
// page dictionary.
inline std::string HelveticaPage(const std::string& content, const std::string& mediabox = "0 0 612 792",
                                 const std::string& pageextra = "") {
  Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediabox + "] " + pageextra +
        " /Contents 4 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(Stream("", content));
  return d.Build();
}

// One page per entry; each entry's texts are drawn at their x, y; extra goes into every page.
inline std::string PlacedTextPages(const std::vector<std::vector<std::tuple<int, int, std::string>>>& texts,
                                    const std::string& mediabox = "0 0 595 842", const std::string& extra = "") {
  const auto n = static_cast<int>(texts.size());
  Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < n; ++i) {
    std::string content;
    for (const auto& [x, y, t] : texts[static_cast<size_t>(i)])
      content += "BT /F1 24 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + t + ") Tj ET\n";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediabox + "] /Resources << /Font << /F1 3 0 R >> >> " +
          "/Contents " + std::to_string(5 + 2 * i) + " 0 R " + extra + " >>");
    d.Add(Stream("", content));
  }
  return d.Build();
}

}  // namespace minipdf
