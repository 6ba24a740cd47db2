// Copying an input's objects into the combined file, in object-number order, each under its new
// number with its generation. Dictionaries and arrays are parsed and written anew: references
// renumbered (one to no object of the output becomes null, never another input's object),
// literal strings escaped again, renamed destinations and field names followed. Stream data is
// copied byte for byte, found through /Length when "endstream" follows it there and through the
// first "endstream" otherwise; the written /Length is what was copied.
#include <cstring>
#include <unordered_map>

#include "core/Limits.h"
#include "core/Translation.h"
#include "pages/CombinerState.h"

namespace vellumor::combiner {

namespace {

// Objects copied between two looks at the Cancel button.
constexpr int32_t kObjectsPerPoll = 512;

bool IsWhite(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// Where the data of a stream starting at datastart ends (exclusive).
int32_t StreamDataEnd(const TInputFile& in, int32_t datastart, int64_t length) {
  const uint8_t* b = in.fi;
  const int32_t len = in.flen;
  if (datastart > len) return len;
  if (length >= 0 && length <= int64_t{len} - datastart) {
    int64_t p = datastart + length;
    for (int k = 0; k < 16 && p < len && IsWhite(b[p]); ++k) ++p;
    if (p + 9 <= len && std::memcmp(b + p, "endstream", 9) == 0) return static_cast<int32_t>(datastart + length);
  }
  // /Length is missing or wrong: the data ends at the first "endstream", or, without one, at the
  // end of the object.
  const auto* from = b + datastart;
  const size_t rest = static_cast<size_t>(len - datastart);
  const void* hit = memmem(from, rest, "endstream", 9);
  if (!hit) hit = memmem(from, rest, "endobj", 6);
  int32_t end = hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - b) : len;
  if (end > datastart && b[end - 1] == '\n') --end;
  if (end > datastart && b[end - 1] == '\r') --end;
  return end;
}

// Literal strings are written anew from their bytes; a ">" that closed a dictionary after a
// string is written as ">>".
void NormaliseTokens(std::vector<std::string>& t) {
  for (std::string& tok : t) {
    if (!tok.empty() && tok[0] == '(')
      tok = LiteralToken(StringTokenBytes(tok));
    else if (tok == ">")
      tok = ">>";
  }
}

}  // namespace

TRenumber TCombiner::Renumbering() const {
  const TInputFile* in = in_;
  return [in](int32_t obj) -> std::optional<int32_t> {
    if (!in || obj < 1 || obj >= in->aobs) return std::nullopt;
    const TObjEntry& e = in->objs[static_cast<size_t>(obj)];
    if (!e.inuse || e.newnr <= 0) return std::nullopt;
    return e.newnr;
  };
}

std::vector<std::string> TCombiner::Renumbered(std::vector<std::string> t) const {
  RenameDestUses(t, destrenames_);
  RenumberReferences(t, Renumbering());
  NormaliseTokens(t);
  return t;
}

bool TCombiner::CopyObjects(TInputFile& in, const std::vector<TMergeKid>& kids, int32_t rootobj, int32_t rootgen,
                            const std::vector<std::string>& rootbox) {
  std::u16string count;
  TranslateTextNo(count, 65);
  for (char c : std::to_string(in.aobs)) count += static_cast<char16_t>(c);
  Status(count);
  std::unordered_map<int32_t, size_t> kidof;
  for (size_t i = 0; i < kids.size(); ++i) kidof.emplace(kids[i].obj, i);
  // A page takes the root's media box when no node between it and the root has one of its own.
  auto inheritsrootbox = [&](int32_t obj) {
    auto it = kidof.find(obj);
    if (it == kidof.end()) return false;
    for (int32_t p = kids[it->second].parent; p >= 0; p = kids[static_cast<size_t>(p)].parent)
      if (kids[static_cast<size_t>(p)].hasmediabox) return false;
    return true;
  };
  const TRenumber renumber = Renumbering();

  int32_t sincepoll = 0;
  for (size_t n = in.objs.NextStored(1); n < in.objs.size(); n = in.objs.NextStored(n + 1)) {
    const TObjEntry e = in.objs[n];
    if (!e.inuse || e.newnr <= 0) continue;
    if (++sincepoll >= kObjectsPerPoll) {
      sincepoll = 0;
      if (Breaking()) return false;
    }
    if (out_.Failed()) return false;
    if (out_.Length() > host_.outputlimit) {
      toolarge_ = true;
      return false;
    }
    const auto obj = static_cast<int32_t>(n);
    TMergeXrefRow& row = rows_[static_cast<size_t>(e.newnr - 1)];
    row.offset = out_.Length();
    out_.Write(std::to_string(e.newnr) + " " + std::to_string(row.gen) + " obj\r");

    in.SeekFile(e.offset);
    in.ReadToken();
    in.ReadToken();
    if (in.ReadToken() != "obj") {
      out_.Write("null\rendobj\r");
      continue;
    }
    int32_t bodystart = in.fpos;
    std::string first;
    while (first.empty() && in.fpos <= in.flen) {
      bodystart = in.fpos;
      first = in.ReadToken();
    }

    if (first == "<<") {
      in.SeekFile(bodystart);
      TDirsScope scope(in);
      in.ReadDictToDirs();
      const int32_t dictend = in.fpos;
      std::vector<TKeyTokens> entries;
      entries.reserve(in.dirs->Count());
      for (uint32_t k = 0; k < in.dirs->Count(); ++k) {
        std::vector<std::string>& t = (*in.dirs)[k].tokens;
        if (t.empty()) continue;
        TKeyTokens entry;
        entry.key = std::move(t[0]);
        entry.value.assign(std::make_move_iterator(t.begin() + 1), std::make_move_iterator(t.end()));
        entries.push_back(std::move(entry));
      }
      in.ClearDirs();

      // Is it a stream, and where does its data lie?
      in.SeekFile(dictend);
      std::string next;
      while (next.empty() && in.fpos <= in.flen) next = in.ReadToken();
      const bool isstream = next == "stream";
      int32_t datastart = in.fpos, dataend = in.fpos;
      if (isstream) {
        int64_t length = -1;
        for (const TKeyTokens& k : entries) {
          if (k.key != "/Length" || k.value.empty()) continue;
          int32_t v = 0, a = 0, b = 0;
          if (k.value.size() == 1 && TPdfFile::ParseInteger(k.value[0], v)) {
            length = v;
          } else if (TInputFile::Reference(k.value, 0, a, b)) {
            const std::vector<std::string> t = in.ObjectTokens(a, b);
            if (t.size() == 1 && TPdfFile::ParseInteger(t[0], v)) length = v;
          }
          break;
        }
        dataend = StreamDataEnd(in, datastart, length);
      }

      // Destination uses are found in the whole dictionary; references per entry.
      std::vector<std::string> flat{"<<"};
      for (const TKeyTokens& k : entries) {
        flat.push_back(k.key);
        flat.insert(flat.end(), k.value.begin(), k.value.end());
      }
      flat.push_back(">>");
      RenameDestUses(flat, destrenames_);
      size_t at = 1;
      for (TKeyTokens& k : entries) {
        ++at;
        for (std::string& v : k.value) v = std::move(flat[at++]);
        RenumberReferences(k.value, renumber);
        NormaliseTokens(k.value);
      }

      const bool isroot = obj == rootobj && e.gen == rootgen;
      bool ispage = false, hasbox = false;
      auto title = fieldtitles_.find(obj);
      std::string text = "<<\r";
      bool lengthwritten = false;
      for (const TKeyTokens& k : entries) {
        if (isroot && k.key == "/Parent") continue;
        if (k.key == "/Type" && !k.value.empty() && k.value[0] == "/Page") ispage = true;
        if (k.key == "/MediaBox") hasbox = true;
        text += k.key;
        text += ' ';
        if (isstream && k.key == "/Length") {
          if (lengthwritten) {
            text.resize(text.size() - k.key.size() - 1);
            continue;
          }
          text += std::to_string(dataend - datastart) + " ";
          lengthwritten = true;
        } else if (title != fieldtitles_.end() && k.key == "/T") {
          text += title->second + " ";
        } else {
          text += JoinTokens(k.value);
        }
        text += '\r';
        // The input's root becomes a kid of the new root.
        if (isroot && k.key == "/Type") text += "/Parent 1 0 R\r";
      }
      if (isroot && std::none_of(entries.begin(), entries.end(), [](const TKeyTokens& k) { return k.key == "/Type"; }))
        text += "/Parent 1 0 R\r";
      if (isstream && !lengthwritten) text += "/Length " + std::to_string(dataend - datastart) + "\r";
      if (ispage && !hasbox && !rootbox.empty() && inheritsrootbox(obj))
        text += "/MediaBox [ " + rootbox[0] + " " + rootbox[1] + " " + rootbox[2] + " " + rootbox[3] + " ]\r";
      text += "\r>>\r";
      out_.Write(text);
      if (isstream) {
        out_.Write("stream\n");
        out_.Write(std::string_view(reinterpret_cast<const char*>(in.fi + datastart),
                                    static_cast<size_t>(dataend - datastart)));
        out_.Write("\nendstream\r");
      }
      out_.Write("endobj\r");
      continue;
    }

    std::vector<std::string> t;
    if (first == "[") {
      in.SeekFile(bodystart);
      TDirsScope scope(in);
      in.ReadArrayToDirs();
      t.push_back("[");
      for (uint32_t k = 0; k < in.dirs->Count(); ++k)
        for (std::string& tok : (*in.dirs)[k].tokens) t.push_back(std::move(tok));
      t.push_back("]");
    } else {
      // Any other body: its tokens up to "endobj" (a number, a name, a string, a reference).
      for (std::string tok = first; !tok.empty() || in.fpos <= in.flen; tok = in.ReadToken()) {
        if (tok.empty()) continue;
        if (tok == "endobj" || tok == "obj" || tok == "stream") break;
        t.push_back(std::move(tok));
      }
      if (t.empty()) t.push_back("null");
    }
    t = Renumbered(std::move(t));
    if (t.size() >= 2 && t.front() == "[" && t.back() == "]") {
      std::vector<std::string> inner(t.begin() + 1, t.end() - 1);
      out_.Write("[\r" + JoinTokens(inner) + "\r\r]\rendobj\r");
    } else {
      out_.Write(JoinTokens(t) + "\rendobj\r");
    }
  }
  return true;
}

}  // namespace vellumor::combiner
