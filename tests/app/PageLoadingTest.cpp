// The decoded page contents of the corpus against qpdf's. It stays with the window tests because
// qpdf's JSON is read with Qt's reader; the window opens every file, as the application does.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::PageContent;
using testsupport::Responder;

}  // namespace

// The decoded content of corpus pages is what qpdf decodes from their content streams, joined
// with line feeds (files on the direct road only: classic tables, no encryption). One qpdf run
// per file gives every stream needed, decoded.
TEST(PageContents, CorpusContentsMatchQpdf) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int compared = 0;
  Responder responder;
  TMainForm form;  // one window opens every file, as the application does
  for (const auto& file : testsupport::CorpusPdfs()) {
    if (form.openfilenow(file) != 0 || form.pages.Count() == 0) continue;
    const uint32_t n = std::min<uint32_t>(form.pages.Count(), 3);
    std::vector<std::string> argv{"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                                  "--decode-level=generalized"};
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t k = 0; k < form.pages[i].contentrefs->Count(); ++k) {
        const TContentRef& ref = (*form.pages[i].contentrefs)[k];
        argv.push_back("--json-object=" + std::to_string(ref.obj) + "," + std::to_string(ref.gen));
      }
    argv.push_back(file.string());
    const auto r = testsupport::Run(argv);
    if (r.status != 0) continue;  // qpdf warned: the file is damaged somewhere
    // "obj:N G R" -> the stream's decoded data, or nothing when qpdf could not decode it.
    std::map<std::string, std::optional<std::string>> streams;
    const QJsonArray objects =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object().value("qpdf").toArray();
    for (const auto& o : objects) {
      const QJsonObject obj = o.toObject();
      for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonObject stream = it.value().toObject().value("stream").toObject();
        if (stream.isEmpty()) continue;
        std::optional<std::string> data;
        if (!stream.value("dict").toObject().contains("/Filter"))
          data = QByteArray::fromBase64(stream.value("data").toString().toLatin1()).toStdString();
        streams[it.key().toStdString()] = data;
      }
    }
    for (uint32_t i = 0; i < n; ++i) {
      const TPageRec& p = form.pages[i];
      if (!p.contentdecoded) continue;
      std::string expected;
      bool decoded = true;
      for (uint32_t k = 0; k < p.contentrefs->Count() && decoded; ++k) {
        const TContentRef& ref = (*p.contentrefs)[k];
        auto it = streams.find("obj:" + std::to_string(ref.obj) + " " + std::to_string(ref.gen) + " R");
        decoded = it != streams.end() && it->second.has_value();
        if (decoded) expected += *it->second + "\n";
      }
      if (!decoded) continue;
      if (expected.size() >= 2 && expected[expected.size() - 2] == '\0') {
        expected.pop_back();
        while (!expected.empty() && expected.back() == '\0') expected.pop_back();
      }
      EXPECT_EQ(PageContent(p), expected) << file << " page " << i + 1;
      ++compared;
    }
  }
  EXPECT_GT(compared, 30);
}
