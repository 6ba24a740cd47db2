// The rewriting pass: turns a PDF file that the document reader cannot take directly (cross-
// reference streams, object streams, Standard-security encryption, damaged tables) into a store
// of plain, decrypted object texts, and writes that store as a classic PDF file, plain or
// encrypted (RC4, AES-128 or AES-256).
//
// The pass keeps all of its state here, apart from the open document: its own buffer and cursor
// (encfi, encflen, encfpos), its own tokenizer, and the object table encobjs. DecryptPDFFile
// fills the store; WritePDFFile writes the store the last pass left, as often as wanted.
//
// Files: RewriteReader.cpp (file, cross-reference data, security), RewriteObjects.cpp (object
// copies, object streams), RewriteTokens.cpp (reading routines, string codecs),
// RewriteWriter.cpp (the writer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ObjectNumberTable.h"
#include "core/StandardSecurity.h"

namespace vellumor {

// One row of the pass's object table, indexed by object number.
struct TEncObj {
  int32_t offset = 0;  // file offset of "n g obj"; kind 2: number of the object stream holding it
  int32_t gen = 0;     // generation; kind 2: index inside the object stream
  int32_t kind = 0;    // 0 classic row or free, 1 listed by a cross-reference stream, 2 in an
                       // object stream (1 once unpacked); other stream types are kept as read
  bool isset = false;  // a newer cross-reference section filled the row: older ones leave it
  bool inuse = false;
  bool copied = false;  // the copy loop has made `data` (also when it came out empty)
  bool copying = false; // guards a /Length that leads back to the object being copied
  std::string data;     // the object's text from its header through "endobj"
  // Where the stream data lies inside `data` (-1: no stream found) and how long it is.
  int32_t streamstart = -1;
  int32_t streamlength = 0;
};

// One key of a parsed dictionary: the key token and its value tokens (nested dictionaries and
// arrays stay as their tokens), the key's offset and the offset after the key and its blanks.
struct TEncDictEntry {
  std::vector<std::string> tokens;
  int32_t keypos = 0;
  int32_t valuepos = 0;
};

// Where the pass reports to. Every member may stay empty (silent).
struct TRewriteCallbacks {
  // Error message boxes: message 26 on a failed pass, 27 when the file cannot be opened, 5 and
  // 56 when the writer cannot create its file. The text is complete and translated.
  std::function<void(const std::u16string&)> error;
  // Lines for the opening window's memo (message 10 and a filter name).
  std::function<void(const std::u16string&)> memo;
  // Progress in percent: bar 1 the file read, bar 2 the share of the object table done. Also
  // the place where the caller lets its message pump run.
  std::function<void(int bar, int percent)> progress;
  // The opening window's status label ("Loop 1::500;1200").
  std::function<void(const std::u16string&)> status;
  // Polled in long loops; true ends the pass (result 0, no message 26) or the write.
  std::function<bool()> aborted;
};

// The security values a pass leaves for the Open command (copied into the security settings).
struct TRewriteSecurity {
  bool encrypted = false;
  std::u16string userPassword;   // the accepted user password (empty for the empty password)
  std::u16string ownerPassword;  // the accepted owner password, when that is what opened it
  security::TPermissionFlags permissions;
  bool bit128 = false;  // the file key is 16 bytes long
  // How a save writes the file again without weakening it (MethodOfFile), and what keeps both of
  // its passwords working then (KeepPasswords).
  security::TEncryptionMethod method;
  std::optional<security::TKeptPasswords> kept;
};

// The embedded files of a document that encrypts only them (ISO 32000-2, 7.6.5: /EFF names a
// crypt filter whose /AuthEvent is /EFOpen, strings and streams use Identity). Such a document
// opens without a password; its embedded-file streams are copied with their encrypted bytes,
// which are decrypted only when one of them is asked for (a password is asked for then).
struct TLockedAttachments {
  security::TEncryptionParams params;  // streamsUseAes as the /EFF filter's method says
  std::unordered_map<int32_t, int32_t> streams;  // object number -> generation
  // The encryption dictionary as the file wrote it, when it names no other object: a save copies
  // the locked streams as they are and writes this again, so they keep their protection.
  std::string encryptdict;
  bool Locked(int32_t obj) const { return streams.count(obj) != 0; }
  bool KeptOnSave() const { return !streams.empty() && !encryptdict.empty(); }
};

// What WritePDFFile writes: the security settings and the header version.
struct TRewriteWriteOptions {
  bool encrypt = false;
  std::u16string userPassword;
  std::u16string ownerPassword;  // empty: the user password
  security::TPermissionFlags permissions;
  bool bit128 = false;         // RC4 128 bits, revision 3; else 40 bits, revision 2
  // When set, the method instead of the bit128 choice (an opened file's own, kept by a save).
  std::optional<security::TEncryptionMethod> method;
  // When set, the file is protected with these values (method and passwords) instead, so the
  // opened file's two passwords stay what they were.
  std::optional<security::TKeptPasswords> keep;
  // 0..5: "%PDF-1.2" .. "%PDF-1.7"; else "%PDF-1.3". An encrypted file gets at least the version
  // its method needs.
  int32_t pdfVersionIndex = -1;
};

class TRewritePass {
 public:
  // Returns the next password to try, or nullopt when the user cancels. wrongBefore: the
  // password given last time was wrong (the caller shows message 80 before asking again).
  using TPasswordProvider = std::function<std::optional<std::u16string>(bool wrongBefore)>;

  TRewriteCallbacks callbacks;
  // A document that encrypts only its embedded files and asks for their password when one is
  // opened (/AuthEvent /EFOpen): with this set and the empty password failing, the pass asks
  // nothing and leaves those files locked (lockedAttachments); otherwise it asks as for any file.
  bool deferAttachmentPassword = false;

  // Reads the file into the store: 1 on success, 0 on failure (then the user has seen a
  // message, unless the pass was busy or aborted). A second call while a pass runs (from a
  // callback) returns 0 at once.
  int DecryptPDFFile(const std::filesystem::path& path, const TPasswordProvider& passwords = {});
  // The same on bytes in memory.
  int DecryptPDFData(std::vector<uint8_t> bytes, const TPasswordProvider& passwords = {});

  // Writes the store of the last pass to target: 1 when written, 0 when the file could not be
  // created (message 5 and 56). The file is written beside target under another name, flushed
  // and renamed over target, so a failed write leaves target as it was. A write error after the
  // file was created throws std::ios_base::failure.
  int WritePDFFile(const std::filesystem::path& target, const TRewriteWriteOptions& options);

  bool busy() const { return busy_; }
  const TRewriteSecurity& securityValues() const { return exported_; }
  const TLockedAttachments& lockedAttachments() const { return locked_; }
  // The encryption dictionary's values as the last pass read them.
  const security::TEncryptionParams& encryptionParams() const { return params_; }

  // ---- the store (valid until the next pass) ----
  TObjectNumberTable<TEncObj> encobjs;  // read through encobjs[n], written through encobjs.Row(n)
  int32_t encaobs() const { return static_cast<int32_t>(encobjs.size()); }
  int32_t encrootnum = 0, encrootgen = 0;
  int32_t encinfonum = 0, encinfogen = 0;
  bool encrootset = false, encinfoset = false, encidset = false;
  std::string encid;       // first /ID element as token text (hex keeps "<" ">")
  bool encencrypted = false;
  bool encfailed = false;

  // ---- the working buffer and its reading routines ----
  uint8_t* encfi = nullptr;
  int32_t encflen = 0;
  int32_t encfpos = 0;

  // Points the working buffer at other bytes (tests, object copies); the caller keeps them.
  void SetWorkingBuffer(uint8_t* data, int32_t length) {
    encfi = data;
    encflen = length;
    encfpos = 0;
  }
  // A position below 0 or beyond the end puts the cursor just past the end (nothing to read).
  void SetEncPos(int64_t position);
  int32_t GetEncPos() const { return encfpos; }
  // The byte at the cursor, a carriage return at or beyond the end; the cursor advances.
  uint8_t ReadEncByte();
  // Copies count bytes that lie in the buffer; a part beyond it is filled with carriage returns.
  void ReadEncBlock(uint8_t* destination, int32_t count);
  std::string ReadEncChars(int32_t count);
  bool MatchEncText(std::string_view text);
  void StepBackToWord();
  // The next token of file syntax (comments skipped, one end of line eaten after "stream").
  std::string ReadEncToken();
  // The same rules with "%" an ordinary character; the view lasts until the next call.
  std::string_view ReadEncTokenRaw();
  // The bytes up to the next delimiter (white space, "[" or "<"); the delimiter is eaten.
  std::string_view ReadEncWord();
  int32_t ReadEncInt();
  // Parses the dictionary at the cursor (an object header before it is skipped) and appends its
  // entries to into; sets encfailed when no "<<" comes.
  void ReadEncDict(std::vector<TEncDictEntry>& into);
  bool SeekEncObject(int32_t objectNumber);
  // Replaces each "n g R" among tokens by the tokens of that object's value; false when an
  // object cannot be read (not in the file, in an object stream, never ending).
  bool ResolveEncRefs(std::vector<std::string>& tokens, int depth);

  // Removes a TIFF (2) or PNG (10 and up) predictor with one byte per sample.
  static void UndoEncPredictor(std::vector<uint8_t>& data, int32_t predictor, int32_t columns);
  static uint8_t PaethPredictor(int a, int b, int c);

 private:
  struct TEncObjStream {
    std::vector<uint8_t> stmdata;  // decoded data
    int32_t stmlen = 0;
    int32_t stmn = 0;
    int32_t stmfirst = 0;
    bool decoded = false;  // stmdata holds usable data
    // Member number -> index of its first header pair; pair offsets in header order.
    std::unordered_map<int32_t, int32_t> members;
    std::vector<int64_t> offsets;
  };
  struct TXrefStreamResult {
    bool headerFound = false;
    bool hasPrev = false;
    int64_t prev = 0;
  };

  void ReadTokenCore(std::string& token, bool raw);
  int RunPass(const TPasswordProvider& passwords);
  void ResetStore();
  bool Aborted();
  void Progress(int bar, int percent);
  void Status(const char* loop, int32_t number);
  void Memo(int message, std::string_view name);

  // reader
  bool FindStartXref(int64_t& offset);
  bool ReadClassicTables(int64_t startOffset);
  void ReadXrefStreams(int64_t startOffset);
  TXrefStreamResult ReadXrefStream(int64_t offset, bool fromChain, const std::unordered_set<int32_t>* mayOverride);
  void TakeTrailerKeys(const std::vector<TEncDictEntry>& dict, bool idFromStream);
  bool GrowTable(int64_t rows);
  void CheckEncObjects();
  bool RootUsable() const;
  void ScanEncObjects();
  // A /Root dictionary written into the trailer becomes a catalog object numbered encaobs.
  void AddDirectRoot();
  // The data of a stream beginning at dataStart: lengthHint bytes when "endstream" follows them
  // (within hintLimit), else up to the first "endstream" before searchLimit and its end of line.
  bool FindStreamData(int32_t dataStart, int64_t lengthHint, int32_t hintLimit, int32_t searchLimit,
                      int32_t& length, int32_t& after);
  int32_t FindObjEnd(int32_t start) const;
  bool DecodeStreamData(std::vector<uint8_t>& data, const std::vector<std::string>& filters);
  bool RunSecurityHandler(const TPasswordProvider& passwords);

  // objects
  void CopyObjects();
  void CopyObject(int32_t number);
  std::optional<int64_t> ResolveIndirectInt(int32_t number);
  std::optional<int64_t> ResolveLengthTokens(std::string_view first);
  TEncObjStream* ObjectStream(int32_t number);
  bool MemberText(int32_t number, std::string_view& bytes);
  void UnpackObjectStreams();
  void AppendString(std::string& out, std::string_view bytes, bool hex, int32_t number, int32_t gen);
  // For a stream whose /Filter names /Crypt: sets filterName to the crypt filter it selects and
  // drops /Crypt (and its decode parameters) from the dictionary in out. False without /Crypt.
  bool TakeCryptFilter(std::string& out, std::string& filterName);

  // writer
  std::string EncryptedObjectText(int32_t number, const TEncObj& row, const security::TWriterSecurity& sec);

  bool busy_ = false;
  std::vector<uint8_t> filebuf_;
  std::string token_;  // the buffer behind ReadEncTokenRaw's view

  // the security handler's values
  security::TEncryptionParams params_;
  security::Bytes fileKey_;
  bool stringsIdentity_ = false, streamsIdentity_ = false;
  std::unordered_map<std::string, std::string> cryptMethods_;  // /CF entry name -> its /CFM
  std::unordered_map<std::string, std::string> authEvents_;    // /CF entry name -> its /AuthEvent
  bool attachmentsLocked_ = false;  // no key: embedded files keep their encrypted bytes
  TLockedAttachments locked_;
  std::string effName_;  // /EFF: the crypt filter of embedded-file streams (empty: /StmF's)
  int32_t encryptObj_ = -1;     // object number of an indirect /Encrypt
  int32_t encryptDirectPos_ = -1;  // offset after the key of a direct one
  int32_t rootDirectPos_ = -1;     // offset of a /Root dictionary written into the trailer
  TRewriteSecurity exported_;

  int32_t fileLen_ = 0;       // encflen of the file while encflen marks one object's end
  int64_t xrefSize_ = 0;      // /Size of the cross-reference stream read last
  bool scanned_ = false;      // the full-file scan has run in this pass
  int32_t lastXrefObj_ = -1;  // the cross-reference stream read last, when it had a /Length
  std::unordered_map<int32_t, TEncObjStream> objstms_;
};

// ---- string codecs of the pass ----
namespace rewrite {

// A whole token as a decimal integer (a leading "+" or "-" allowed); nothing when it is no
// integer or does not fit 64 bits.
std::optional<int64_t> ParseInt(std::string_view t);
// "(...)" without its parentheses and backslash line continuations; other tokens unchanged.
std::string UnwrapLiteral(std::string_view token);
// Backslash escapes resolved: \n \r \t \b \f, one to three octal digits, any other escaped
// character stands for itself. The byte form keeps the low byte of an octal value.
std::u16string UnescapeLiteralWide(std::string_view text);
std::string UnescapeLiteralToBuffer(std::string_view text);
// A literal string body: \ ( ) escaped, \n \r \t \b \f, other control bytes as \ooo.
std::string EscapeLiteralBytes(std::string_view bytes);
std::u16string EscapeLiteralWide(std::u16string_view text);
std::string BytesToHexText(std::string_view bytes);
int HexCharValue(char c);
// Digit pairs, high half first; a non-digit is skipped and drops a pending first digit.
std::string HexPairsToChars(std::string_view text);
// A hex token's bytes (a zero byte as the four characters \000); for another token, unescaped.
std::string HexTokenToText(std::string_view token, std::string_view unescaped);
// The same with a backslash byte doubled, ready for UnescapeLiteralToBuffer; for a literal
// token, unwrapped.
std::string HexTokenToEscapedText(std::string_view token, std::string_view unwrapped);
std::u16string BytesToWide(std::string_view bytes);
std::string WideToBytes(std::u16string_view text);

}  // namespace rewrite

}  // namespace vellumor
