// Object copies and object streams of the rewriting pass: every object in use is copied out of
// the file into a text of its own, with each string re-encoded (decrypted for an encrypted file)
// and each stream's data decrypted in place; then the members of object streams become plain
// objects of generation 0 and the object streams themselves are dropped.
//
// The copy is built piece by piece (unchanged runs of the file, new string texts, stream data),
// so rewriting costs one pass over the object whatever the number of strings. A stream's data is
// as long as its resolved /Length says when "endstream" follows there; otherwise it ends before
// the first "endstream" (the usual recovery for a wrong /Length).
#include <algorithm>
#include <cstring>

#include "core/Filters.h"
#include "core/RewritePass.h"

namespace vellumor {

namespace {

using rewrite::ParseInt;

bool IsHexStringToken(std::string_view t) { return !t.empty() && t[0] == '<' && (t.size() == 1 || t[1] != '<'); }

// Saves the working buffer and restores it when the scope ends.
struct TWorkingState {
  TRewritePass& pass;
  uint8_t* fi;
  int32_t flen;
  int32_t fpos;
  explicit TWorkingState(TRewritePass& p) : pass(p), fi(p.encfi), flen(p.encflen), fpos(p.encfpos) {}
  ~TWorkingState() {
    pass.encfi = fi;
    pass.encflen = flen;
    pass.encfpos = fpos;
  }
};

}  // namespace

int32_t TRewritePass::FindObjEnd(int32_t start) const {
  if (start < 0 || start >= fileLen_) return fileLen_;
  const void* hit = memmem(encfi + start, static_cast<size_t>(fileLen_ - start), "endobj", 6);
  if (hit == nullptr) return fileLen_;
  return static_cast<int32_t>(static_cast<const uint8_t*>(hit) - encfi) + 6;
}

void TRewritePass::CopyObjects() {
  const int32_t count = encaobs();
  for (int32_t n = 0; n < count; n = static_cast<int32_t>(encobjs.NextStored(static_cast<size_t>(n) + 1))) {
    if (n % 1000 == 0) {
      Status("Loop 1::", n);
      Progress(2, count > 1 ? static_cast<int>(int64_t{n} * 100 / (count - 1)) : 0);
      if (Aborted()) return;
    }
    const TEncObj& row = encobjs[static_cast<size_t>(n)];
    if (!row.inuse || (row.kind != 0 && row.kind != 1) || row.copied || n == lastXrefObj_) continue;
    CopyObject(n);
  }
}

void TRewritePass::AppendString(std::string& out, std::string_view bytes, bool hex, int32_t number, int32_t gen) {
  security::Bytes plain;
  if (encencrypted && !fileKey_.empty() && !stringsIdentity_ && number != encryptObj_ && !bytes.empty()) {
    plain = security::DecryptString(params_, fileKey_, number, gen,
                                    {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    bytes = {reinterpret_cast<const char*>(plain.data()), plain.size()};
  }
  // UTF-16 text keeps every byte: written as hex it survives any later narrowing.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF)
    hex = true;
  if (hex) {
    out += '<';
    out += rewrite::BytesToHexText(bytes);
    out += ">\n";
  } else {
    out += '(';
    out += rewrite::EscapeLiteralBytes(bytes);
    out += ")\n";
  }
}

void TRewritePass::CopyObject(int32_t number) {
  TWorkingState saved(*this);
  TEncObj& row = encobjs.Row(static_cast<size_t>(number));
  row.copying = true;
  int32_t start = row.offset;
  // an offset at the line end before the header (the table test allows it)
  while (start >= 0 && start < fileLen_ && (encfi[start] == '\r' || encfi[start] == '\n' || encfi[start] == ' ' ||
                                            encfi[start] == '\t' || encfi[start] == '\f' || encfi[start] == 0))
    ++start;
  if (start < 0 || start >= fileLen_) {
    row.copied = true;
    row.copying = false;
    return;
  }
  encflen = fileLen_;
  int32_t end = FindObjEnd(start);
  std::string out;
  out.reserve(static_cast<size_t>(end - start) + 16);
  int32_t flushed = start;
  std::string type;
  int64_t hint = -1;  // the resolved /Length, -1 when there is none
  const bool decryptStreams = encencrypted && !fileKey_.empty() && !streamsIdentity_ && number != encryptObj_;

  encflen = end;  // the tokenizer sees the object's bytes only
  encfpos = start;
  while (encfpos < encflen) {
    const int32_t tokStart = encfpos;
    ReadTokenCore(token_, true);
    const int32_t tokEnd = std::min(encfpos, encflen);
    if (token_.empty()) continue;
    if (IsHexStringToken(token_)) {
      const std::string bytes = rewrite::HexPairsToChars(std::string_view(token_).substr(1));
      out.append(reinterpret_cast<const char*>(encfi + flushed), static_cast<size_t>(tokStart - flushed));
      AppendString(out, bytes, true, number, row.gen);
      flushed = tokEnd;
    } else if (token_[0] == '(') {
      const std::string bytes = rewrite::UnescapeLiteralToBuffer(rewrite::UnwrapLiteral(token_));
      out.append(reinterpret_cast<const char*>(encfi + flushed), static_cast<size_t>(tokStart - flushed));
      AppendString(out, bytes, false, number, row.gen);
      flushed = tokEnd;
    } else if (token_ == "/Type") {
      ReadTokenCore(token_, false);
      type = token_;
    } else if (token_ == "/Length") {
      ReadTokenCore(token_, false);
      hint = -1;
      if (auto v = ParseInt(token_)) {
        const int32_t afterValue = encfpos;
        ReadTokenCore(token_, false);
        const bool genIsInt = ParseInt(token_).has_value();
        ReadTokenCore(token_, false);
        if (genIsInt && token_ == "R" && *v >= 0 && *v <= INT32_MAX) {
          hint = ResolveIndirectInt(static_cast<int32_t>(*v)).value_or(-1);
        } else {
          encfpos = afterValue;
          hint = *v;
        }
      }
    } else if (token_ == "stream" || token_ == ">stream") {
      const int32_t dataStart = encfpos;
      int32_t length = 0;
      int32_t after = 0;
      // A valid /Length may reach past an "endobj" inside binary data; a search stays inside.
      if (!FindStreamData(dataStart, hint, fileLen_, end, length, after)) break;
      if (after > end) {
        end = FindObjEnd(after);
        encflen = end;
      }
      out.append(reinterpret_cast<const char*>(encfi + flushed), static_cast<size_t>(dataStart - flushed));
      const bool plainByRule = (type == "/Metadata" && !params_.encryptMetadata) || type == "/XRef";
      // The crypt filter of this stream (ISO 32000-1, 7.6.5): one its /Filter /Crypt names, else
      // /EFF for an embedded file, else the document's /StmF.
      std::string cryptName;
      bool decryptThis = decryptStreams;
      security::TEncryptionParams streamParams = params_;
      // A stream that stays encrypted keeps the filter that says so.
      std::string withfilter;
      if (attachmentsLocked_) withfilter = out;
      if (TakeCryptFilter(out, cryptName) || (type == "/EmbeddedFile" && !effName_.empty())) {
        if (cryptName.empty()) cryptName = effName_;
        auto it = cryptMethods_.find(cryptName);
        const std::string method = it == cryptMethods_.end() ? "/None" : it->second;
        decryptThis = encencrypted && !fileKey_.empty() && number != encryptObj_ && method != "/None";
        streamParams.streamsUseAes = method == "/AESV2" || method == "/AESV3";
        if (attachmentsLocked_ && cryptName == effName_ && method != "/None") {
          locked_.streams[number] = row.gen;
          out = std::move(withfilter);
        }
      }
      const size_t pos = out.size();
      out.append(reinterpret_cast<const char*>(encfi + dataStart), static_cast<size_t>(length));
      if (decryptThis && !plainByRule && length > 0)
        security::DecryptStreamInPlace(streamParams, fileKey_, number, row.gen,
                                       {reinterpret_cast<uint8_t*>(out.data() + pos), static_cast<size_t>(length)});
      row.streamstart = static_cast<int32_t>(pos);
      row.streamlength = length;
      flushed = dataStart + length;
      encfpos = after;
    }
  }
  out.append(reinterpret_cast<const char*>(encfi + flushed), static_cast<size_t>(end - flushed));
  row.data = std::move(out);
  row.copied = true;
  row.copying = false;
}

namespace {

// The top-level elements of an array's tokens ("[" ... "]"), each as its tokens.
std::vector<std::vector<std::string>> ArrayElements(const std::vector<std::string>& tokens, size_t from) {
  std::vector<std::vector<std::string>> elements;
  int depth = 0;
  for (size_t i = from; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (depth == 0 && t == "]") break;
    if (depth == 0) elements.emplace_back();
    if (t == "<<" || t == "[") ++depth;
    if (t == ">>" || t == "]") --depth;
    elements.back().push_back(t);
    // "n g R" inside an array is one element
    if (depth == 0 && t == "R" && elements.size() >= 3) {
      elements.pop_back();
      elements.pop_back();
      elements.back().insert(elements.back().end(), {tokens[i - 1], "R"});
    }
  }
  return elements;
}

void AppendTokens(std::string& out, const std::vector<std::string>& tokens, size_t from, size_t to) {
  for (size_t i = from; i < to && i < tokens.size(); ++i) {
    out += tokens[i];
    out += ' ';
  }
}

}  // namespace

bool TRewritePass::TakeCryptFilter(std::string& out, std::string& filterName) {
  TWorkingState saved(*this);
  const bool failed = encfailed;
  SetWorkingBuffer(reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(out.size()));
  for (int i = 0; i < 3; ++i) ReadTokenCore(token_, false);
  const int32_t dictStart = encfpos;
  std::vector<TEncDictEntry> dict;
  ReadEncDict(dict);
  const int32_t dictEnd = std::min(encfpos, encflen);
  const bool parsed = !encfailed;
  encfailed = failed;
  if (!parsed || dictStart >= dictEnd || out.compare(static_cast<size_t>(dictStart), 2, "<<") != 0) return false;

  // The filters as a list of names, and the position of /Crypt in it.
  std::vector<std::string> filters;
  const TEncDictEntry* filterEntry = nullptr;
  const TEncDictEntry* parmsEntry = nullptr;
  for (const TEncDictEntry& e : dict) {
    if (e.tokens[0] == "/Filter") filterEntry = &e;
    if (e.tokens[0] == "/DecodeParms") parmsEntry = &e;
  }
  if (filterEntry == nullptr) return false;
  for (size_t i = 1; i < filterEntry->tokens.size(); ++i)
    if (filterEntry->tokens[i] != "[" && filterEntry->tokens[i] != "]") filters.push_back(filterEntry->tokens[i]);
  const auto crypt = std::find(filters.begin(), filters.end(), "/Crypt");
  if (crypt == filters.end()) return false;
  const size_t index = static_cast<size_t>(crypt - filters.begin());
  filters.erase(crypt);

  // Its decode parameters: the element at the same place of an array, or the one dictionary.
  std::vector<std::vector<std::string>> parms;
  const bool parmsArray = parmsEntry != nullptr && parmsEntry->tokens.size() > 1 && parmsEntry->tokens[1] == "[";
  if (parmsArray)
    parms = ArrayElements(parmsEntry->tokens, 2);
  else if (parmsEntry != nullptr)
    parms.emplace_back(parmsEntry->tokens.begin() + 1, parmsEntry->tokens.end());
  filterName = "/Identity";
  if (index < parms.size()) {
    const std::vector<std::string>& p = parms[index];
    for (size_t i = 0; i + 1 < p.size(); ++i)
      if (p[i] == "/Name") filterName = p[i + 1];
    parms.erase(parms.begin() + static_cast<std::ptrdiff_t>(index));
  }

  // The dictionary again, without /Crypt: the copy's data is plain.
  std::string text = "<< ";
  for (const TEncDictEntry& e : dict) {
    if (&e == filterEntry) {
      if (filters.empty()) continue;
      text += "/Filter [ ";
      for (const std::string& f : filters) text += f + ' ';
      text += "] ";
    } else if (&e == parmsEntry) {
      if (parms.empty()) continue;
      text += "/DecodeParms [ ";
      for (const auto& p : parms) AppendTokens(text, p, 0, p.size());
      text += "] ";
    } else {
      AppendTokens(text, e.tokens, 0, e.tokens.size());
    }
  }
  text += ">>";
  out.replace(static_cast<size_t>(dictStart), static_cast<size_t>(dictEnd - dictStart), text);
  return true;
}

std::optional<int64_t> TRewritePass::ResolveIndirectInt(int32_t number) {
  if (number < 0 || number >= encaobs()) return std::nullopt;
  const TEncObj& row = encobjs[static_cast<size_t>(number)];
  if (!row.inuse) return std::nullopt;
  if (row.kind == 2) {
    std::string_view bytes;
    if (!MemberText(number, bytes)) return std::nullopt;
    size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t' ||
                                bytes[i] == '\f' || bytes[i] == 0))
      ++i;
    size_t j = i;
    while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == '+' || bytes[j] == '-'))
      ++j;
    return ParseInt(bytes.substr(i, j - i));
  }
  TWorkingState saved(*this);
  encflen = fileLen_;
  if (!SeekEncObject(number)) return std::nullopt;
  ReadTokenCore(token_, false);
  return ParseInt(token_);
}

TRewritePass::TEncObjStream* TRewritePass::ObjectStream(int32_t number) {
  auto it = objstms_.find(number);
  if (it != objstms_.end()) return it->second.decoded ? &it->second : nullptr;
  TEncObjStream& s = objstms_[number];
  if (number < 0 || number >= encaobs()) return nullptr;
  TEncObj& c = encobjs.Row(static_cast<size_t>(number));
  if (!c.inuse || (c.kind != 0 && c.kind != 1)) return nullptr;
  if (!c.copied) {
    if (c.copying) return nullptr;  // its own /Length leads back here
    CopyObject(number);
  }
  if (c.data.empty()) return nullptr;

  std::vector<std::string> filters;
  {
    TWorkingState saved(*this);
    SetWorkingBuffer(reinterpret_cast<uint8_t*>(c.data.data()), static_cast<int32_t>(c.data.size()));
    for (int i = 0; i < 3; ++i) ReadTokenCore(token_, false);
    std::vector<TEncDictEntry> dict;
    ReadEncDict(dict);
    if (encfailed) return nullptr;
    for (const TEncDictEntry& e : dict) {
      const auto& t = e.tokens;
      if (t[0] == "/N" && t.size() >= 2) {
        s.stmn = static_cast<int32_t>(std::clamp<int64_t>(ParseInt(t[1]).value_or(0), -1, INT32_MAX));
      } else if (t[0] == "/First" && t.size() >= 2) {
        s.stmfirst = static_cast<int32_t>(std::clamp<int64_t>(ParseInt(t[1]).value_or(0), -1, INT32_MAX));
      } else if (t[0] == "/Filter") {
        for (size_t i = 1; i < t.size(); ++i)
          if (t[i] != "[" && t[i] != "]") filters.push_back(t[i]);
      }
    }
  }
  if (c.streamstart < 0) return nullptr;
  s.stmdata.assign(c.data.begin() + c.streamstart, c.data.begin() + c.streamstart + c.streamlength);
  if (!filters.empty() && !DecodeStreamData(s.stmdata, filters)) return nullptr;
  if (s.stmdata.size() > static_cast<size_t>(INT32_MAX - 16)) return nullptr;
  s.stmlen = static_cast<int32_t>(s.stmdata.size());
  if (s.stmn < 0 || s.stmfirst < 0 || s.stmfirst > s.stmlen) return nullptr;

  // The header pairs, once: member number -> index of its first pair.
  TWorkingState saved(*this);
  SetWorkingBuffer(s.stmdata.data(), s.stmlen);
  for (int32_t k = 0; k < s.stmn; ++k) {
    ReadTokenCore(token_, false);
    if (token_.empty()) ReadTokenCore(token_, false);
    auto num = ParseInt(token_);
    if (!num) break;
    ReadTokenCore(token_, false);
    auto off = ParseInt(token_);
    if (!off) break;
    s.offsets.push_back(*off);
    if (*num >= 0 && *num <= INT32_MAX) s.members.emplace(static_cast<int32_t>(*num), k);
    if (encfpos > encflen) break;
  }
  s.decoded = true;
  return &s;
}

bool TRewritePass::MemberText(int32_t number, std::string_view& bytes) {
  const TEncObj& row = encobjs[static_cast<size_t>(number)];
  TEncObjStream* s = ObjectStream(row.offset);
  if (s == nullptr) return false;
  auto it = s->members.find(number);
  if (it == s->members.end()) return false;
  const size_t k = static_cast<size_t>(it->second);
  const int64_t start = int64_t{s->stmfirst} + s->offsets[k];
  int64_t end = s->stmlen;
  if (static_cast<int64_t>(k) + 1 < s->stmn && k + 1 < s->offsets.size()) end = int64_t{s->stmfirst} + s->offsets[k + 1];
  // Offsets outside the data, or a member ending before it starts: an error of this member.
  if (s->offsets[k] < 0 || start > s->stmlen || end < start || end > s->stmlen) return false;
  bytes = {reinterpret_cast<const char*>(s->stmdata.data() + start), static_cast<size_t>(end - start)};
  return true;
}

void TRewritePass::UnpackObjectStreams() {
  const int32_t count = encaobs();
  for (int32_t n = 0; n < count; n = static_cast<int32_t>(encobjs.NextStored(static_cast<size_t>(n) + 1))) {
    if (n % 1000 == 0) {
      Status("Loop 2::", n);
      Progress(2, count > 1 ? static_cast<int>(int64_t{n} * 100 / (count - 1)) : 0);
      if (Aborted()) return;
    }
    if (!encobjs[static_cast<size_t>(n)].inuse || encobjs[static_cast<size_t>(n)].kind != 2) continue;
    std::string_view bytes;
    if (!MemberText(n, bytes)) continue;
    std::string text = std::to_string(n);
    text += " 0 obj\r";
    text.append(bytes);
    text += "\rendobj\r";
    TEncObj& row = encobjs.Row(static_cast<size_t>(n));
    row.data = std::move(text);
    row.gen = 0;
    row.kind = 1;
    row.copied = true;
    row.streamstart = -1;
    row.streamlength = 0;
  }
  if (encfailed) return;
  for (auto& [number, s] : objstms_) {
    if (!s.decoded) continue;
    if (number < 0 || number >= encaobs()) continue;
    TEncObj& c = encobjs.Row(static_cast<size_t>(number));
    c.inuse = false;
    std::string().swap(c.data);
    c.streamstart = -1;
  }
  objstms_.clear();
}

}  // namespace vellumor
