// The file combiner's call and the reading of its inputs: each input into memory, its classic
// cross-reference data read and checked as the opener does (repair scan included), inputs the
// classic reader cannot take turned into a plain copy by the rewriting pass, then the catalog,
// the page-tree root, the numbering of every object in use, the page-tree walk and the outline.
//
// Chains of the file are walked once: /Prev by the opener's reader, /Kids here with a set of the
// nodes listed, outlines by ReadOutlineRecords. The output is written to a new file beside the
// target and renamed into place only when complete: a failed write leaves no output.
#include "pages/FileCombiner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>

#include "core/TimeZone.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "core/Translation.h"
#include "document/OutlineReader.h"
#include "pages/CombinerState.h"

namespace vellumor {

int32_t CombineDateBias(const TInfoDate& d) {
  return TTimeZoneInformation{}.BiasAtLocal(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

namespace combiner {

// "D:YYYYMMDDHHmmSS" and the zone of that local moment.
std::string PdfDateText(TInfoDate d) {
  if (!d.hasdate) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    d = {true, true, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  }
  if (!d.hastime) d.hour = d.minute = d.second = 0;
  char text[32];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return text + PdfTimeZoneSuffix(CombineDateBias(d));
}

}  // namespace combiner

TCombineResult CombinePdfFiles(const std::filesystem::path& fn0, const std::vector<std::filesystem::path>& inputs,
                               const TCombineFields& fields, const TCombineHost& host) {
  combiner::TCombiner combiner(fields, host);
  return combiner.Run(fn0, inputs);
}

namespace combiner {

namespace {

std::u16string Message(int number) {
  std::u16string text;
  TranslateTextNo(text, number);
  return text;
}

std::u16string FileText(const std::filesystem::path& p) { return Utf8ToUtf16(p.string()); }

// Bytes the output buffer collects before they go to the file.
constexpr size_t kOutputBufferBytes = size_t{1} << 20;

// Objects copied between two looks at the Cancel button.
constexpr int32_t kCombineObjectsPerPoll = 512;

}  // namespace

// ---- the output file

TOutputFile::~TOutputFile() { Discard(); }

bool TOutputFile::Open(const std::filesystem::path& target) {
  target_ = target;
  std::random_device random;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < 32; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temp_ = folder / ("." + target.filename().string() + "." + suffix + ".tmp");
    // Created exclusively: the name is ours once open() succeeds.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      break;
    }
    buffer_.reserve(kOutputBufferBytes);
    return true;
  }
  temp_.clear();
  return false;
}

bool TOutputFile::Flush() {
  if (!file_ || failed_) return false;
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  flushed_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  return !failed_;
}

void TOutputFile::Write(std::string_view bytes) {
  length_ += static_cast<int64_t>(bytes.size());
  if (failed_ || !file_) return;
  if (buffer_.size() + bytes.size() <= kOutputBufferBytes) {
    buffer_.append(bytes);
    return;
  }
  // Stream data larger than the buffer goes to the file directly.
  if (!Flush()) return;
  if (bytes.size() >= kOutputBufferBytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    flushed_ += static_cast<int64_t>(bytes.size());
  } else {
    buffer_.append(bytes);
  }
}

void TOutputFile::Truncate(int64_t length) {
  if (length >= length_) return;
  if (length >= flushed_) {
    buffer_.resize(static_cast<size_t>(length - flushed_));
  } else {
    if (!Flush() || std::fflush(file_) != 0 || ::ftruncate(fileno(file_), length) != 0 ||
        ::fseeko(file_, length, SEEK_SET) != 0)
      failed_ = true;
    flushed_ = length;
  }
  length_ = length;
}

void TOutputFile::Patch(int64_t position, std::string_view bytes) {
  if (failed_ || !file_ || position < 0 || position + static_cast<int64_t>(bytes.size()) > length_) return;
  if (position >= flushed_) {
    buffer_.replace(static_cast<size_t>(position - flushed_), bytes.size(), bytes);
    return;
  }
  if (!Flush() || std::fflush(file_) != 0 ||
      ::pwrite(fileno(file_), bytes.data(), bytes.size(), position) != static_cast<ssize_t>(bytes.size()))
    failed_ = true;
}

bool TOutputFile::Finish() {
  if (!file_) return false;
  bool ok = Flush() && std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp_, target_, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp_, ec);
    temp_.clear();
    return false;
  }
  temp_.clear();
  return true;
}

void TOutputFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    temp_.clear();
  }
}

// ---- token helpers

bool TInputFile::Reference(const std::vector<std::string>& t, size_t i, int32_t& obj, int32_t& gen) {
  return i + 2 < t.size() && t[i + 2] == "R" && ParseInteger(t[i], obj) && ParseInteger(t[i + 1], gen);
}

std::vector<std::string> TInputFile::ObjectTokens(int32_t obj, int32_t gen) { return ObjectValueTokens(*this, obj, gen); }

std::vector<TKeyTokens> TInputFile::DictionaryOf(const std::vector<std::string>& value) {
  int32_t obj = 0, gen = 0;
  if (Reference(value, 0, obj, gen)) return SplitDictionary(ObjectTokens(obj, gen));
  return SplitDictionary(value);
}

std::vector<std::string> TInputFile::ArrayOf(const std::vector<std::string>& value) {
  int32_t obj = 0, gen = 0;
  std::vector<std::string> t = Reference(value, 0, obj, gen) ? ObjectTokens(obj, gen) : value;
  if (t.empty() || t[0] != "[") return {};
  const size_t end = ValueEnd(t, 0);
  const size_t last = end > 0 && t[end - 1] == "]" ? end - 1 : end;
  return std::vector<std::string>(t.begin() + 1, t.begin() + static_cast<std::ptrdiff_t>(std::max<size_t>(last, 1)));
}

// ---- the call

void TCombiner::Error(const std::u16string& text) {
  lasterror_ = text;
  if (host_.error) host_.error(text);
}

void TCombiner::Status(const std::u16string& line) {
  if (host_.status) host_.status(line);
}

bool TCombiner::Breaking() { return host_.breaking && host_.breaking(); }

TCombineResult TCombiner::Run(const std::filesystem::path& fn0, const std::vector<std::filesystem::path>& inputs) {
  result_.inputs.resize(inputs.size());
  std::vector<TListEntry> list;
  for (size_t i = 0; i < inputs.size(); ++i) {
    result_.inputs[i].file = inputs[i];
    list.push_back({inputs[i], i, false});
  }
  rows_.push_back({});  // object 1, written last

  if (!out_.Open(fn0)) {
    Error(Message(5) + FileText(fn0));
    return std::move(result_);
  }
  // The header's version is set at the end: the highest of the box's and the inputs'.
  WriteLine("%PDF-1.3");
  out_.Write("%\xE2\xE3\xCF\xD3\r");

  for (size_t index = 0; index < list.size(); ++index) {
    if (Breaking()) break;
    ProcessInput(list, index);
    if (toolarge_ || out_.Failed()) break;
    if (result_.inputs[list[index].report].state == TCombineInputState::cutshort) break;
  }

  for (const TListEntry& e : list) {
    if (!e.temporary) continue;
    std::error_code ec;
    std::filesystem::remove(e.file, ec);
  }
  if (!toolarge_ && !out_.Failed()) {
    const int32_t outlines = WriteOutline();
    const int32_t info = WriteInfo();
    const int32_t catalog = WriteCatalog(outlines);
    WritePageRoot();
    WriteTable(info, catalog);
    int32_t version = std::clamp(fields_.versionindex, 0, 5);
    if (fields_.versionindex < 0 || fields_.versionindex > 5) version = 1;
    version = std::max(version, versionindex_);
    out_.Patch(5, std::string(1, '1') + "." + std::to_string(version + 2));
    if (out_.Length() > host_.outputlimit || counter_ - 1 > limits::kMaxObjectNumber) toolarge_ = true;
  }
  if (toolarge_) {
    // The program could not open what it wrote: no output at all.
    out_.Discard();
    Error(Message(5) + FileText(fn0) + u" " + Message(132));
    return std::move(result_);
  }
  if (out_.Failed() || !out_.Finish()) {
    out_.Discard();
    Error(Message(5) + FileText(fn0));
    return std::move(result_);
  }
  result_.result = 1;
  result_.pages = pagecount_;
  result_.objects = counter_ - 1;
  return std::move(result_);
}

void TCombiner::ProcessInput(std::vector<TListEntry>& list, size_t index) {
  const TListEntry entry = list[index];
  TCombineInputReport& report = result_.inputs[entry.report];
  if (host_.progress) host_.progress(static_cast<int32_t>((index + 1) * 100 / list.size()));
  Status(Message(63) + FileText(entry.file.filename()));
  auto skip = [&](std::u16string message) {
    Error(message);
    report.state = TCombineInputState::skipped;
    report.message = std::move(message);
  };

  bool plain = false, encrypted = false;
  {
    TInputFile in;
    in_ = &in;
    struct TReset {
      TInputFile*& p;
      ~TReset() { p = nullptr; }
    } reset{in_};
    if (!in.LoadFileBytes(entry.file)) {
      skip(Message(5) + FileText(entry.file));
      return;
    }
    in.ResetForOpening();
    const int32_t road = in.ReadCrossReference();
    if (!entry.temporary && in.versionindex >= 0) {
      result_.lastversionindex = in.versionindex;
      versionindex_ = std::max(versionindex_, in.versionindex);
    }
    // Subsection headers that cannot be true make the whole table suspect.
    plain = road != 0 || in.er || in.encryptsetted || in.xrefcountdamaged;
    if (!plain) {
      in.FindCatalog();
      plain = in.er || in.encryptsetted;
    }
    encrypted = in.encryptsetted;
    if (!plain) {
      // Catalog: the page-tree root, the outline root and the entries the output keeps.
      int32_t pagesobj = 0, pagesgen = 0, outobj = 0, outgen = 0;
      bool pagesset = false, outset = false;
      std::vector<TKeyTokens> catalog;
      catalog = SplitDictionary(in.ObjectTokens(in.rootobj, in.rootgen));
      for (const TKeyTokens& e : catalog) {
        std::vector<std::string> t{e.key};
        t.insert(t.end(), e.value.begin(), e.value.end());
        if (e.key == "/Pages" && !pagesset) pagesset = TInputFile::Reference(t, 1, pagesobj, pagesgen);
        if (e.key == "/Outlines" && !outset) outset = TInputFile::Reference(t, 1, outobj, outgen);
      }
      // A catalog whose /Pages names a page instead of the root: the page's /Parent is the root.
      std::vector<TKeyTokens> root = pagesset ? SplitDictionary(in.ObjectTokens(pagesobj, pagesgen)) : std::vector<TKeyTokens>{};
      for (const TKeyTokens& e : root) {
        if (e.key != "/Type" || e.value.empty() || e.value[0] != "/Page") continue;
        for (const TKeyTokens& p : root) {
          int32_t a = 0, b = 0;
          if (p.key == "/Parent" && TInputFile::Reference(p.value, 0, a, b)) {
            pagesobj = a;
            pagesgen = b;
            root = SplitDictionary(in.ObjectTokens(a, b));
          }
        }
        break;
      }
      if (catalog.empty() || !pagesset || root.empty() || !in.findobjstart(pagesobj, pagesgen)) {
        skip(Message(26));
        return;
      }
      // The root's media box: four numbers, given directly or by reference.
      std::vector<std::string> rootbox;
      for (const TKeyTokens& e : root) {
        if (e.key != "/MediaBox") continue;
        std::vector<std::string> box = in.ArrayOf(e.value);
        double v = 0;
        if (box.size() == 4 && std::all_of(box.begin(), box.end(), [&](const std::string& s) { return TryStrToFloat(s, v); }))
          rootbox = box;
        break;
      }

      // Numbering: every object in use, in number order, from the counter on. The rows are taken
      // back when the input is stopped while it is copied.
      const size_t rowsbefore = rows_.size();
      const int32_t counterbefore = counter_;
      const int64_t lengthbefore = out_.Length();
      for (size_t n = in.objs.NextStored(1); n < in.objs.size(); n = in.objs.NextStored(n + 1)) {
        TObjEntry& e = in.objs.Row(n);
        if (!e.inuse) {
          e.newnr = 0;
          continue;
        }
        e.newnr = counter_++;
        // A generation a table row cannot hold names no object: it is written as 0.
        rows_.push_back({0, e.gen >= 0 && e.gen <= 65535 ? e.gen : 0, true});
      }
      if (counter_ > limits::kMaxObjectNumber) {
        // More objects than a file may number: the program could not open the output again.
        rows_.resize(rowsbefore);
        counter_ = counterbefore;
        toolarge_ = true;
        return;
      }

      TInputParts parts;
      std::vector<TMergeKid> kids;
      WalkPageTree(in, pagesobj, pagesgen, kids);
      for (const TMergeKid& k : kids) {
        const bool inuse = k.obj > 0 && k.obj < in.aobs && in.objs[static_cast<size_t>(k.obj)].inuse &&
                           in.objs[static_cast<size_t>(k.obj)].gen == k.gen;
        if (!k.haskids && !k.pagesnode && !k.otherkind && inuse) ++parts.pages;
      }
      if (host_.progress) host_.progress(0);
      CollectCatalogParts(in, catalog, parts);
      DecideDestRenames(parts);
      if (outset) ReadOutline(in, outobj, outgen, parts);
      in.er = false;  // damage met in the outline is no reason to leave the input out

      // The kid names the root as it is written, whatever generation the catalog gave.
      const int32_t rootnr = in.objs[static_cast<size_t>(pagesobj)].newnr;
      parts.kid = std::to_string(rootnr) + " " + std::to_string(rows_[static_cast<size_t>(rootnr - 1)].gen) + " R ";
      if (!CopyObjects(in, kids, pagesobj, rootbox)) {
        rows_.resize(rowsbefore);
        counter_ = counterbefore;
        out_.Truncate(lengthbefore);
        destrenames_ = {};
        fieldtitles_.clear();
        if (!toolarge_) report.state = TCombineInputState::cutshort;
        return;
      }
      destrenames_ = {};
      fieldtitles_.clear();
      report.pages = parts.pages;
      report.state = TCombineInputState::read;
      MergeParts(parts);
      return;
    }
  }

  // The classic reader cannot take it: a plain copy, read next in its place.
  lasterror_.clear();
  if (entry.temporary || !MakePlainCopy(list, index)) {
    if (encrypted) Error(Message(64));
    // The plain copy's reader may have said so already.
    if (lasterror_ == Message(26)) {
      report.state = TCombineInputState::skipped;
      report.message = lasterror_;
    } else {
      skip(Message(26));
    }
  }
}

bool TCombiner::MakePlainCopy(std::vector<TListEntry>& list, size_t index) {
  TRewritePass pass;
  pass.callbacks.error = [this](const std::u16string& text) { Error(text); };
  pass.callbacks.aborted = [this] { return Breaking(); };
  const TListEntry entry = list[index];
  if (pass.DecryptPDFFile(entry.file, host_.passwords) != 1) return false;
  std::filesystem::path copy;
  try {
    copy = UniqueTempFileName("decrpt", ".pdf");
    if (pass.WritePDFFile(copy, TRewriteWriteOptions{}) != 1) throw std::runtime_error("not written");
  } catch (const std::exception&) {
    std::error_code ec;
    if (!copy.empty()) std::filesystem::remove(copy, ec);
    return false;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index + 1), TListEntry{copy, entry.report, true});
  result_.inputs[entry.report].plaincopy = true;
  return true;
}

bool TCombiner::WalkPageTree(TInputFile& in, int32_t rootobj, int32_t rootgen, std::vector<TMergeKid>& kids) {
  // Every node is listed once: a /Kids entry naming a node listed before (a cycle, or a page
  // named twice) adds nothing.
  std::set<int32_t> listed{rootobj};
  auto collect = [&](const std::vector<TKeyTokens>& dict, int32_t parent) {
    bool any = false;
    for (const TKeyTokens& e : dict) {
      if (e.key != "/Kids") continue;
      const std::vector<std::string> refs = in.ArrayOf(e.value);
      for (size_t i = 0; i + 2 < refs.size(); i += 3) {
        int32_t a = 0, b = 0;
        if (!TInputFile::Reference(refs, i, a, b)) continue;
        any = true;
        if (!listed.insert(a).second) continue;
        TMergeKid k;
        k.obj = a;
        k.gen = b;
        k.parent = parent;
        kids.push_back(k);
      }
    }
    return any;
  };
  collect(SplitDictionary(in.ObjectTokens(rootobj, rootgen)), -1);
  // Passes over the list until one adds no node; each node is read once.
  for (size_t i = 0; i < kids.size(); ++i) {
    kids[i].visited = true;
    const int32_t obj = kids[i].obj, gen = kids[i].gen;
    std::vector<std::string> t = in.ObjectTokens(obj, gen);
    if (t.empty()) {
      in.er = true;  // a node that cannot be found
      continue;
    }
    const std::vector<TKeyTokens> dict = SplitDictionary(t);
    for (const TKeyTokens& e : dict) {
      if (e.key == "/Type" && !e.value.empty()) {
        kids[i].pagesnode = e.value[0] == "/Pages";
        kids[i].otherkind = e.value[0] != "/Pages" && e.value[0] != "/Page";
      }
      if (e.key == "/MediaBox") kids[i].hasmediabox = true;
    }
    const bool has = collect(dict, static_cast<int32_t>(i));
    kids[i].haskids = has;
  }
  return true;
}

void TCombiner::ReadOutline(TInputFile& in, int32_t outobj, int32_t outgen, TInputParts& parts) {
  Status(Message(25));
  TOutlineRead read = ReadOutlineRecords(in, outobj, outgen);
  auto text = [&](const std::vector<std::string>& t) -> std::u16string {
    if (t.empty()) return {};
    // Renamed destinations are followed inside the entry's own dictionary context.
    std::vector<std::string> wrapped{"<<"};
    wrapped.insert(wrapped.end(), t.begin(), t.end());
    wrapped.push_back(">>");
    RenameDestUses(wrapped, destrenames_);
    std::vector<std::string> inner(wrapped.begin() + 1, wrapped.end() - 1);
    RenumberReferences(inner, Renumbering());
    return TokenLines(inner);
  };
  for (TOutlineRecord& r : read.items) {
    TOutlineItem item;
    item.title = std::move(r.title);
    item.action = text(r.action);
    item.destination = text(r.dest);
    item.structure = text(r.se);
    item.parent = r.parent;
    parts.outline.push_back(std::move(item));
  }
}

}  // namespace combiner

}  // namespace vellumor
