// The rewriting pass on a large file with object streams and AES-256 encryption (read, decrypt,
// unpack, write plain), side by side with "qpdf --password=u --decrypt" on the same file.
//
// The input is made with qpdf from the shared corpus: the sound py-pdf files merged into one
// document, thirty distinct copies of it merged again (distinct files, so qpdf copies every
// object), then object streams and AES-256 with user password "u".
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"
#include "core/RewritePass.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 30;
constexpr int kRuns = 3;

std::string Quote(const fs::path& p) {
  std::string q = "'";
  q += p.string();
  q += '\'';
  return q;
}

// Joins the parts with spaces and runs them quietly through the shell.
bool Sh(std::initializer_list<std::string> parts) {
  std::string command;
  for (const std::string& part : parts) {
    command += part;
    command += ' ';
  }
  command += ">/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

fs::path CorpusFolder() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus"; }

// Builds the input once; empty path when qpdf or the corpus is missing.
fs::path MakeInput(const fs::path& dir) {
  std::vector<fs::path> sound;
  const fs::path pypdf = CorpusFolder() / "py-pdf";
  if (!fs::is_directory(pypdf)) return {};
  for (const auto& e : fs::directory_iterator(pypdf)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".pdf" || name.rfind("005-", 0) == 0) continue;  // needs a password
    if (Sh({"qpdf --check", Quote(e.path())})) sound.push_back(e.path());
  }
  std::sort(sound.begin(), sound.end());
  std::string merge = "qpdf --empty --pages";
  for (const auto& f : sound) {
    merge += ' ';
    merge += Quote(f);
  }
  if (!Sh({merge, "--", Quote(dir / "one.pdf")})) return {};
  std::string big = "qpdf --empty --pages";
  for (int i = 0; i < kCopies; ++i) {
    std::string name = "copy";
    name += std::to_string(i);
    name += ".pdf";
    const fs::path copy = dir / name;
    fs::copy_file(dir / "one.pdf", copy, fs::copy_options::overwrite_existing);
    big += ' ';
    big += Quote(copy);
  }
  if (!Sh({big, "--", Quote(dir / "plain.pdf")})) return {};
  const fs::path input = dir / "big-aes256-objstm.pdf";
  if (!Sh({"qpdf --object-streams=generate --encrypt u o 256 --", Quote(dir / "plain.pdf"), Quote(input)})) return {};
  return input;
}

double Best(const std::function<bool()>& run) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    auto a = std::chrono::steady_clock::now();
    if (!run()) return -1;
    best = std::min(best, bench::Seconds(a, std::chrono::steady_clock::now()));
  }
  return best;
}

bench::Register r("rewrite.aes256-objstm-vs-qpdf", [] {
  std::string folder = "vellumor-rewrite-bench-";
  folder += std::to_string(::getpid());
  const fs::path dir = fs::temp_directory_path() / folder;
  fs::create_directories(dir);
  const fs::path input = MakeInput(dir);
  if (input.empty()) {
    std::printf("rewrite bench: qpdf or the corpus is missing, skipped\n");
    fs::remove_all(dir);
    return uint64_t{0};
  }
  const double mb = static_cast<double>(fs::file_size(input)) / 1e6;

  const double ours = Best([&] {
    vellumor::TRewritePass pass;
    if (pass.DecryptPDFFile(input, [](bool) { return std::optional<std::u16string>(u"u"); }) != 1) return false;
    return pass.WritePDFFile(dir / "ours.pdf", {}) == 1;
  });
  const double theirs = Best([&] {
    return Sh({"qpdf --password=u --decrypt", Quote(input), Quote(dir / "theirs.pdf")});
  });
  if (ours < 0 || theirs < 0) {
    std::printf("rewrite bench: a run failed\n");
  } else {
    std::string note = std::to_string(static_cast<int>(mb));
    note += " MB input";
    bench::Report("rewrite pass (read + decrypt + write plain)", mb / ours, "MB/s", note);
    bench::Report("qpdf --password=u --decrypt", mb / theirs, "MB/s", note);
    bench::Report("rewrite pass speed / qpdf speed", theirs / ours, "x");
  }
  fs::remove_all(dir);
  return static_cast<uint64_t>(mb * 1e6);
});

}  // namespace
