// The writer half of the rewriting pass: the store of the last DecryptPDFFile as a classic PDF
// file (every object in use, one cross-reference section, a new trailer and /ID), plain or
// encrypted with the Standard security handler: RC4 (revisions 2 to 4), AES-128 (revision 4) or
// AES-256 (revision 6). Keys, IVs, salts and the /ID of an encrypted file are random.
//
// The file is written under a temporary name beside the target, flushed to disk and renamed over
// the target, so an interrupted or failed write never leaves a truncated target behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <ios>

#include "core/Md5.h"
#include "core/RewritePass.h"
#include "core/Translation.h"

namespace vellumor {

namespace {

// Bytes collected before they go to the file.
constexpr size_t kWriteChunk = size_t{1} << 20;
// The largest offset and generation a cross-reference entry can hold.
constexpr int64_t kMaxXrefOffset = 9999999999;
constexpr int32_t kMaxXrefGeneration = 65535;

constexpr const char* kHeaders[] = {"%PDF-1.2", "%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7"};

// Buffered output to a file descriptor; a failed write throws std::ios_base::failure.
class TOutFile {
 public:
  explicit TOutFile(int fd) : fd_(fd) { buf_.reserve(kWriteChunk + 4096); }
  int64_t Position() const { return written_ + static_cast<int64_t>(buf_.size()); }
  void Write(std::string_view s) {
    if (s.size() >= kWriteChunk) {
      Flush();
      WriteAll(s.data(), s.size());
      return;
    }
    buf_.append(s);
    if (buf_.size() >= kWriteChunk) Flush();
  }
  void Flush() {
    WriteAll(buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  void WriteAll(const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw std::ios_base::failure(std::strerror(errno));
      }
      p += w;
      n -= static_cast<size_t>(w);
      written_ += w;
    }
  }
  int fd_;
  int64_t written_ = 0;
  std::string buf_;
};

std::string Digits(int64_t value, int width) {
  char tmp[24];
  auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, value);
  std::string s(tmp, end);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

std::array<uint8_t, 16> Md5Of(std::string_view text) {
  TMD5Context ctx;
  MD5Init(ctx);
  MD5Update(ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::array<uint8_t, 16> d{};
  MD5Final(ctx, d.data());
  return d;
}

// The identifier of a plain file: 5 bytes each of the MD5 of the date and the time, 6 of the
// name's (16 bytes).
security::Bytes PlainDocumentId(const std::filesystem::path& target) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32];
  char time[32];
  std::strftime(date, sizeof date, "%d.%m.%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  security::Bytes id;
  for (const auto& d : {Md5Of(date), Md5Of(time)}) id.insert(id.end(), d.begin(), d.begin() + 5);
  const auto name = Md5Of(target.string());
  id.insert(id.end(), name.begin(), name.begin() + 6);
  return id;
}

struct TXrefEntry {
  int64_t offset = 0;
  int32_t gen = 0;
  bool inuse = false;
};

std::string_view AsView(const security::Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

}  // namespace

std::string TRewritePass::EncryptedObjectText(int32_t number, const TEncObj& row,
                                              const security::TWriterSecurity& sec) {
  std::string out;
  out.reserve(row.data.size() + 64);
  const uint8_t* saveFi = encfi;
  const int32_t saveLen = encflen;
  const int32_t savePos = encfpos;
  SetWorkingBuffer(reinterpret_cast<uint8_t*>(const_cast<char*>(row.data.data())), static_cast<int32_t>(row.data.size()));
  int32_t flushed = 0;
  auto copyTo = [&](int32_t pos) {
    if (pos > flushed) out.append(row.data, static_cast<size_t>(flushed), static_cast<size_t>(pos - flushed));
    flushed = std::max(flushed, pos);
  };
  auto encrypted = [&](std::string_view plain) {
    security::Bytes b = security::EncryptForWriter(sec, number, row.gen,
                                                   {reinterpret_cast<const uint8_t*>(plain.data()), plain.size()});
    return std::string(b.begin(), b.end());
  };
  // A stream's /Length is written anew as the length of the data written (AES makes data longer;
  // under RC4 a missing or wrong one would leave readers guessing where encrypted data ends): in
  // place of the stream dictionary's own entry (direct or a reference), else just after its "<<".
  // Dictionaries without a stream keep theirs.
  const bool aes = sec.method.aes;
  int dictDepth = 0;
  int arrayDepth = 0;
  size_t dictOpenAt = std::string::npos;
  size_t lengthAt = std::string::npos;  // where the entry stands in out, and how long it is
  size_t lengthLen = 0;
  while (encfpos < encflen) {
    const int32_t tokStart = encfpos;
    ReadTokenCore(token_, true);
    const int32_t tokEnd = std::min(encfpos, encflen);
    if (token_.empty()) continue;
    if (token_[0] == '<' && (token_.size() == 1 || token_[1] != '<')) {
      // Empty strings stay empty under RC4; AES turns them into an IV and a padding block.
      std::string bytes = rewrite::HexPairsToChars(std::string_view(token_).substr(1));
      if (!bytes.empty() || aes) bytes = encrypted(bytes);
      copyTo(tokStart);
      out += '<';
      out += rewrite::BytesToHexText(bytes);
      out += ">\n";
      flushed = tokEnd;
    } else if (token_[0] == '(') {
      std::string bytes = rewrite::UnescapeLiteralToBuffer(rewrite::UnwrapLiteral(token_));
      if (!bytes.empty() || aes) bytes = encrypted(bytes);
      copyTo(tokStart);
      out += '(';
      out += rewrite::EscapeLiteralBytes(bytes);
      out += ")\n";
      flushed = tokEnd;
    } else if (token_ == "<<") {
      if (++dictDepth == 1 && dictOpenAt == std::string::npos) {
        copyTo(tokEnd);
        dictOpenAt = out.size();
      }
    } else if (token_ == ">>") {
      --dictDepth;
    } else if (token_ == "[") {
      ++arrayDepth;
    } else if (token_ == "]") {
      --arrayDepth;
    } else if (token_ == "/Length" && dictDepth == 1 && arrayDepth == 0 && lengthAt == std::string::npos) {
      copyTo(tokStart);
      lengthAt = out.size();
      // The value: an integer, "n g R", or one other plain token; nested values are not taken.
      int32_t valueEnd = encfpos;
      ReadTokenCore(token_, true);
      if (rewrite::ParseInt(token_)) {
        valueEnd = encfpos;
        ReadTokenCore(token_, true);
        const bool genIsInt = rewrite::ParseInt(token_).has_value();
        ReadTokenCore(token_, true);
        if (genIsInt && token_ == "R") valueEnd = encfpos;
      } else if (!token_.empty() && token_ != "<<" && token_ != ">>" && token_ != "[" && token_[0] != '(' &&
                 token_[0] != '<') {
        valueEnd = encfpos;
      }
      encfpos = std::min(valueEnd, encflen);
      copyTo(encfpos);
      lengthLen = out.size() - lengthAt;
    } else if (token_ == "stream" || token_ == ">stream") {
      // The reader recorded where the data lies; without that the rest stays as it is.
      if (row.streamstart < 0 || row.streamstart != encfpos ||
          static_cast<int64_t>(row.streamstart) + row.streamlength > encflen)
        break;
      copyTo(row.streamstart);
      const std::string_view plain(row.data.data() + row.streamstart, static_cast<size_t>(row.streamlength));
      const std::string aesData = aes ? encrypted(plain) : std::string();
      const std::string entry = "/Length " + std::to_string(aes ? aesData.size() : plain.size()) + " ";
      if (lengthAt != std::string::npos)
        out.replace(lengthAt, lengthLen, entry);
      else if (dictOpenAt != std::string::npos)
        out.insert(dictOpenAt, " " + entry);
      const size_t pos = out.size();
      if (aes) {
        out += aesData;
      } else {
        // RC4 keeps the length: the data is encrypted where it lands.
        out.append(plain);
        if (!plain.empty())
          security::EncryptObjectData(sec.fileKey, number, row.gen,
                                      {reinterpret_cast<uint8_t*>(out.data() + pos), plain.size()});
      }
      flushed = row.streamstart + row.streamlength;
      encfpos = flushed;
    }
  }
  copyTo(static_cast<int32_t>(row.data.size()));
  encfi = const_cast<uint8_t*>(saveFi);
  encflen = saveLen;
  encfpos = savePos;
  return out;
}

namespace {

std::string EncryptionDictionary(int32_t number, const security::TWriterSecurity& sec) {
  auto literal = [](const security::Bytes& b) { return "(" + rewrite::EscapeLiteralBytes(AsView(b)) + ")"; };
  std::string d = std::to_string(number) + " 0 obj\r<<\r";
  d += "/U " + literal(sec.U) + "\r";
  d += "/V " + std::to_string(sec.V) + "\r";
  d += "/O " + literal(sec.O) + "\r";
  if (sec.R >= 6) {
    d += "/UE " + literal(sec.UE) + "\r";
    d += "/OE " + literal(sec.OE) + "\r";
    d += "/Perms " + literal(sec.Perms) + "\r";
  }
  d += "/P " + std::to_string(sec.P) + "\r";
  d += "/R " + std::to_string(sec.R) + "\r";
  d += "/Filter /Standard\r";
  d += "/Length " + std::to_string(sec.lengthBits) + "\r";
  if (sec.R >= 4) {
    // One crypt filter for strings and streams; its /Length counts bytes.
    const char* cfm = sec.R >= 6 ? "/AESV3" : sec.method.aes ? "/AESV2" : "/V2";
    d += "/CF << /StdCF << /CFM " + std::string(cfm) + " /AuthEvent /DocOpen /Length " +
         std::to_string(sec.method.keyBytes) + " >> >>\r";
    d += "/StmF /StdCF\r/StrF /StdCF\r";
  }
  d += ">>\rendobj\r";
  return d;
}

}  // namespace

int TRewritePass::WritePDFFile(const std::filesystem::path& target, const TRewriteWriteOptions& options) {
  if (busy_) return 0;
  struct TGuard {
    bool& b;
    ~TGuard() { b = false; }
  } guard{busy_};
  busy_ = true;
  encfailed = false;

  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string tmpName = ".";
  tmpName += target.filename().string();
  tmpName += ".XXXXXX";
  std::string tmpl = (folder / tmpName).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    if (callbacks.error)
      callbacks.error(TranslatedText(5) + target.u16string() + u" " + TranslatedText(56));
    return 0;
  }
  const std::filesystem::path tmpPath = tmpl;
  // mkstemp makes the file private; a saved document gets the target's mode or the usual one.
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  auto discard = [&] {
    ::close(fd);
    ::unlink(tmpPath.c_str());
  };

  try {
    TOutFile file(fd);
    const bool encrypt = options.encrypt;
    const int32_t count = encaobs();
    const security::TEncryptionMethod method = options.keep     ? options.keep->method
                                               : options.method ? *options.method
                                                                : security::Rc4Method(options.bit128);
    int32_t v = options.pdfVersionIndex >= 0 && options.pdfVersionIndex <= 5 ? options.pdfVersionIndex : 1;
    // The header names at least the version that knows the method ("%PDF-1.2" is entry 0).
    if (encrypt) v = std::clamp(security::MinimumVersionFor(method) - 12, v, 5);
    file.Write(kHeaders[v]);
    file.Write("\r%\xE2\xE3\xCF\xD3\r");
    encencrypted = encrypt;

    // The first identifier is the file's for good (ISO 32000-1 14.4): the one read is kept, the
    // second is new with every write.
    security::Bytes id = params_.id;
    if (id.empty()) id = encrypt ? security::NewDocumentId() : PlainDocumentId(target);
    std::string idText = "<";
    idText += rewrite::BytesToHexText(AsView(id));
    idText += '>';
    encid = idText;
    const security::Bytes second = security::NewDocumentId();
    const std::string secondText = "<" + rewrite::BytesToHexText(AsView(second)) + ">";
    security::TWriterSecurity sec;
    if (encrypt && options.keep)
      sec = security::MakeWriterSecurity(*options.keep, options.permissions, id);
    else if (encrypt)
      sec = security::MakeWriterSecurity(security::PasswordBytesForRevision(options.userPassword, method.R),
                                         security::PasswordBytesForRevision(options.ownerPassword, method.R),
                                         options.permissions, method, id);

    // Rows by number. A table of sparse numbers lists the rows the store holds, in subsections
    // of consecutive numbers; a dense one comes out as the single section "0 count".
    std::vector<std::pair<int32_t, TXrefEntry>> xref;
    for (int32_t n = 0; n < count; n = static_cast<int32_t>(encobjs.NextStored(static_cast<size_t>(n) + 1))) {
      if (n % 1000 == 0) {
        Status("Loop 3::", n);
        Progress(2, count > 1 ? static_cast<int>(int64_t{n} * 100 / (count - 1)) : 0);
        if (Aborted()) {
          discard();
          return 0;
        }
      }
      const TEncObj& row = encobjs[static_cast<size_t>(n)];
      TXrefEntry& e = xref.emplace_back(n, TXrefEntry{}).second;
      if (row.inuse && !row.data.empty()) {
        e = {file.Position(), row.gen, true};
        if (encrypt)
          file.Write(EncryptedObjectText(n, row, sec));
        else
          file.Write(row.data);
        file.Write("\r");
      } else {
        // Rows without a text (free, or listed but not found) are free entries. Their offset
        // would name the next free object: 0 ends that list at once, since the stored values
        // (object-stream numbers, old offsets) would send readers that follow it astray.
        const bool fileGeneration = row.kind == 0 || row.kind == 1;
        e = {0, fileGeneration ? std::clamp(row.gen, 0, kMaxXrefGeneration) : 0, false};
        if (n == 0) e.gen = kMaxXrefGeneration;
      }
    }
    if (encrypt) {
      xref.emplace_back(count, TXrefEntry{file.Position(), 0, true});
      file.Write(EncryptionDictionary(count, sec));
    }

    const int64_t xrefPos = file.Position();
    file.Write(xref.empty() ? "xref\r0 0\r" : "xref\r");
    std::string line;
    for (size_t i = 0; i < xref.size(); ++i) {
      if (i == 0 || xref[i].first != xref[i - 1].first + 1) {
        size_t run = i + 1;
        while (run < xref.size() && xref[run].first == xref[run - 1].first + 1) ++run;
        file.Write(std::to_string(xref[i].first) + " " + std::to_string(run - i) + "\r");
      }
      const TXrefEntry& e = xref[i].second;
      line = Digits(std::clamp<int64_t>(e.offset, 0, kMaxXrefOffset), 10);
      line += ' ';
      line += Digits(e.gen, 5);
      line += e.inuse ? " n\r\n" : " f\r\n";
      file.Write(line);
    }
    const int32_t size = count + (encrypt ? 1 : 0);
    std::string t = "trailer\r<<\r/Size " + std::to_string(size) + "\r";
    if (encinfoset) t += "/Info " + std::to_string(encinfonum) + " " + std::to_string(encinfogen) + " R\r";
    if (encrootset) t += "/Root " + std::to_string(encrootnum) + " " + std::to_string(encrootgen) + " R\r";
    t += "/ID[" + idText + secondText + "]\r";
    if (encrypt) t += "/Encrypt " + std::to_string(count) + " 0 R\r";
    t += ">>\rstartxref\r" + std::to_string(xrefPos) + "\r%%EOF\r";
    file.Write(t);
    file.Flush();
    if (::fsync(fd) != 0) throw std::ios_base::failure(std::strerror(errno));
    if (::close(fd) != 0) {
      fd = -1;
      ::unlink(tmpPath.c_str());
      throw std::ios_base::failure(std::strerror(errno));
    }
    fd = -1;
    if (::rename(tmpPath.c_str(), target.c_str()) != 0) {
      const int err = errno;
      ::unlink(tmpPath.c_str());
      throw std::ios_base::failure(std::strerror(err));
    }
  } catch (const std::ios_base::failure&) {
    if (fd >= 0) discard();
    throw;
  } catch (...) {
    if (fd >= 0) discard();
    throw std::ios_base::failure("write failed");
  }
  return 1;
}

}  // namespace vellumor
