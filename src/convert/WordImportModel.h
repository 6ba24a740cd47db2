// The document model of the import window and the Word 97-2003 reader that fills it.
//
// The import window (a Qt class) derives from TWordImportModel as the main window derives from
// TDocument: the model's records, lists and methods keep their names there, while the reader,
// the tests, the probe and the fuzz targets use the model without a window. What the reader
// needs of a window (progress, a message, letting events through, drawing a metafile) are the
// virtual calls at the end of the class; their answers here are those of a run without a window.
//
// Lengths of the model are millimetres (double) converted with 25.39995 mm per inch.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Limits.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/storage/CompoundFile.h"

namespace vellumor {

inline constexpr double kImportMmPerInch = 25.39995;
inline double ImportTwipsToMm(double twips) { return twips / 1440.0 * kImportMmPerInch; }

using TColor32 = uint32_t;  // 0x00BBGGRR

// Font style bits of TMyFont::Style.
inline constexpr uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// A field's text, owned by its character. One pointer wide: hardly any character is a field, and
// a document holds hundreds of thousands of characters. Empty and absent are the same.
class TCharText {
 public:
  TCharText() = default;
  TCharText(const TCharText& o) : text(o.text ? std::make_unique<std::u16string>(*o.text) : nullptr) {}
  TCharText(TCharText&&) noexcept = default;
  TCharText& operator=(const TCharText& o) {
    if (this != &o) text = o.text ? std::make_unique<std::u16string>(*o.text) : nullptr;
    return *this;
  }
  TCharText& operator=(TCharText&&) noexcept = default;
  TCharText& operator=(std::u16string_view value) {
    if (value.empty())
      text.reset();
    else if (text)
      text->assign(value);
    else
      text = std::make_unique<std::u16string>(value);
    return *this;
  }
  const std::u16string& str() const {
    static const std::u16string none;
    return text ? *text : none;
  }
  operator const std::u16string&() const { return str(); }
  bool empty() const { return !text || text->empty(); }
  void clear() { text.reset(); }
  friend bool operator==(const TCharText& a, std::u16string_view b) { return std::u16string_view(a.str()) == b; }

 private:
  std::unique_ptr<std::u16string> text;
};

// One character of a line. typ: 0 text, 1 picture, 2 footnote reference, 3 footnote number,
// 4 field.
struct TAbsatz;
struct Teinzeichen {
  uint8_t typ = 0;
  char16_t c = 0;
  uint16_t dispFootNote = 0;
  uint16_t footnote = 0;
  double w = 0;
  double h = 0;
  int32_t font = 0;
  uint8_t ztabfill = 0;
  uint16_t bildindex = 0;
  uint8_t Bitfields = 0;
  TCharText feldinhalt;  // current text of a field
  TCharText feldformel;  // name or formula of a field
  // Paragraph format of a paragraph mark inside a table cell; shared with the reader while the
  // cell's next paragraph writes its format into it.
  std::shared_ptr<TAbsatz> TempAbsatz;
  float preaddcx = 0;
};
using Peinzeichen = Teinzeichen*;

struct TMyFont {
  TColor32 Color = 0;
  double Size = 12;
  std::u16string Name;
  uint8_t Pitch = 0;
  uint8_t Style = 0;
  uint8_t CharSet = 1;
  TColor32 bkcol = 0xFFFFFF;
  TColor32 scol = 0x808080;
  TColor32 ucol = 0x00FFFF;
  bool transp = true;
  uint16_t ops = 0;  // effect bits, see the ops* constants
  bool operator==(const TMyFont&) const = default;
};

// Bits of TMyFont::ops.
inline constexpr int opsUnderline = 2, opsUnderlineWords = 4, opsUnderlineDouble = 5, opsShadow = 6,
                     opsOutline = 7, opsSuperscript = 8, opsSubscript = 9, opsSmallCaps = 10, opsAllCaps = 11,
                     opsLowerCase = 12;

struct TCellDesign {
  double linew0 = 0, linew1 = 0, linew2 = 0, linew3 = 0;  // left, top, bottom, right; points
  TColor32 linec0 = 0, linec1 = 0, linec2 = 0, linec3 = 0;
  bool lineon0 = false, lineon1 = false, lineon2 = false, lineon3 = false;
  TColor32 bkcolor = 0xFFFFFF;
  bool transpbk = false;
};

struct TTabStop {
  double tabpos = 0;   // mm
  int32_t tabtyp = 0;  // 0 left, 1 centred, 2 right, 3 decimal
  int32_t tabfill = 0; // 0 none, 1 "-", 2 ".", 3 "_"
};

struct TAbsatz {
  uint8_t format = 0;  // 0 left, 1 centred, 2 right, 3 justified
  double zeilenab = 1.0;
  uint8_t zeilenabtyp = 0;  // 0 multiple, 1 at least, 2 exactly
  double abvor = 0, abnach = 0;
  double ezlinks = 0, ezrechts = 0, ezlinksfl = 0;
  double sttab = 12.5;
  int32_t anztab = 0;
  std::vector<TTabStop> tabs;  // anztab stops
  double aufzez = 6.3;
  uint8_t aufztyp = 0;  // 0 none, 1 bullet, 2 number
  uint8_t aufzprop = 159;
  int32_t aufznummer = 0;
  std::u16string aufzFontName;  // empty: the painter's default
};

struct TEinezeile {
  int32_t anz = 0;
  std::vector<Teinzeichen> zeichen;  // anz characters
  int32_t breakkind = 0;  // 0 soft, 1 paragraph (or cell) end, 2 line break, 3 page break
  bool tabletop = false, tablebottom = false, tablemiddle = false;
  int32_t tablecols = 1;
  int32_t Tablecol = 0;
  double tablewidthpro = 0;
  double tablestartmm = 0;
  double tableendmm = 0;
  TCellDesign design;
  TAbsatz Absatz;
  int32_t anzspalten = 0;
  int32_t spaltenprop = 0;
  double spaltenabst = 12.5;
  int32_t Anker = 0;
  double themaxh = 0;
  bool dirty = false;
  double sezx = 0, sezy = 0, aftersezy = 0;
  int32_t thecolumn = 0;
  double startcx = 0, endcx = 0;
  bool firstrow = false, lastrow = false;
  int32_t lastcolumn = 0;
  bool silbentrennung = false;
  bool mark = false;
};
using PZeile = std::vector<TEinezeile>*;

// One text area of a page.
struct TFeld {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double marginleft = 0, margintop = 0, marginright = 0, marginbottom = 0;
  uint8_t onall = 0;
  bool flowaround = false;
  bool anchored = false;
  uint32_t flowmode = 0;
  double disty = 0, distx = 0;
  double linewidth = 0;
  TColor32 linecolor = 0;
  TColor32 bkcolor = 0xFFFFFF;
  bool transpbk = false;
  bool y1frombottom = false, y2frombottom = false, x2fromright = false;
  uint8_t kind = 0;  // 0 body, 1 header, 2 footer or footnote, 3.. frames
  int32_t page = 0;
  int32_t prevfeld = -1, nextfeld = -1;
  bool keepaspect = false;
  int32_t anzzeilen = 0;
  std::vector<TEinezeile> zeilen;  // anzzeilen lines
  bool selected = false;
  bool diagonalup = false;
  int32_t footnotenr = 0;
  bool unclaimed = false;
  bool firstonpage = false;
  double ankerdx = 0, ankerdy = 0;
  int32_t ankerid = 0;
  double nearestdx = 0, nearestdy = 0, nearestdist = -1;
  int32_t nearestfeld = 0, nearestzeile = 0;
};

// ---- Working records of the Word reader ----

struct TWordPap {
  uint8_t jc = 0;
  uint8_t ilvl = 0;
  uint8_t fNoLnn = 0;
  uint16_t ilfo = 0;
  uint8_t fWidowControl = 1;
  int32_t dxaRight = 0, dxaLeft = 0, dxaLeft1 = 0;
  int16_t dyaLine = 240;
  uint16_t fMultLinespace = 1;
  int32_t dyaBefore = 0, dyaAfter = 0;
  uint8_t fInTable = 0, fTtp = 0;
  uint16_t itbdMac = 0;
  std::array<int16_t, 64> rgdxaTab{};
  std::array<uint8_t, 64> rgtbd{};
  bool operator==(const TWordPap&) const = default;
};

struct TWordChp {
  uint8_t flags0 = 0;  // fBold, fItalic, fRMarkDel, fOutline, fFldVanish, fSmallCaps, fCaps, fVanish
  uint8_t flags1 = 0;  // fRMark, fSpec, fStrike, fObj, fShadow, fLowerCase, fData, fOle2
  uint8_t flags2 = 0;  // bit 2 fDStrike
  uint16_t ftcAscii = 0;
  uint16_t hps = 20;
  uint8_t iss = 0;
  uint8_t kul = 0;
  uint8_t ico = 0;
  int32_t fcPic = -1;
  uint16_t istd = 10;
  uint8_t icoHighlight = 0;
  uint8_t fHighlight = 0;
  uint16_t shd = 0;
  uint16_t lidDefault = 0x0400, lidFE = 0x0400, wCharScale = 100;
  bool operator==(const TWordChp&) const = default;
};
// Bits of TWordChp::flags0 / flags1.
inline constexpr uint8_t chpBold = 0x01, chpItalic = 0x02, chpFldVanish = 0x10, chpSmallCaps = 0x20,
                         chpCaps = 0x40;
inline constexpr uint8_t chpSpec = 0x02, chpStrike = 0x04, chpObj = 0x08, chpShadow = 0x10, chpOle2 = 0x80;

struct TWordSep {
  uint8_t bkc = 2;
  uint8_t fTitlePage = 0;
  uint8_t fLBetween = 0;
  uint32_t xaPage = 12240, yaPage = 15840;
  uint32_t dxaLeft = 1800, dxaRight = 1800;
  uint32_t dyaTop = 1440, dyaBottom = 1440;
  uint32_t dyaHdrTop = 720, dyaHdrBottom = 720;
  uint16_t ccolM1 = 0;
  uint32_t dxaColumns = 720;
  uint32_t dxaPgn = 720, dyaPgn = 720;
  uint8_t fEndnote = 1, fEvenlySpaced = 1;
  uint32_t xaPageNUp = 12240, yaPageNUp = 15840;
  uint16_t pgnStart = 1;
};

struct TWordStyle {
  bool character = false;
  TWordPap pap;
  TWordChp chp;
  std::vector<uint8_t> ownsprms;  // a character style's own character SPRMs
};

// A bin table: n + 1 FCs, n page numbers, and the pages (512 bytes each, empty when the page
// lies outside the stream).
struct TWordBinTable {
  std::vector<uint32_t> fcs;
  std::vector<uint32_t> pagenumbers;
  std::vector<const std::array<uint8_t, 512>*> pages;
  std::map<uint32_t, std::array<uint8_t, 512>> store;  // each page read once
};

enum class TRunKind { Paragraph, Character };

struct TWordTableState {
  int32_t collectedcells = 0;
  int32_t itcMac = 0;
  std::array<int32_t, 100> boundaries;
  std::array<uint16_t, 100> shadings{};
  std::shared_ptr<TAbsatz> cellabsatz;
  TWordTableState() { boundaries.fill(-1); }
};

// Everything the reader keeps for one OpenWordFile call.
struct TWordReaderState {
  std::unique_ptr<storage::TCompoundFile> storage;
  std::vector<uint8_t> worddocument, table, data;
  bool hasdata = false;
  // FIB values.
  uint16_t flags = 0;
  uint32_t fcMin = 0, ccpText = 0, ccpFtn = 0, fcStshf = 0;
  uint32_t fcPlcfSed = 0, lcbPlcfSed = 0, fcPlcfHdd = 0, lcbPlcfHdd = 0;
  uint32_t fcPlcfBteChpx = 0, lcbPlcfBteChpx = 0, fcPlcfBtePapx = 0, lcbPlcfBtePapx = 0;
  uint32_t fcSttbfFfn = 0, fcDop = 0, fcSttbfAssoc = 0, fcClx = 0, lcbClx = 0;
  // Piece table: CPs (n + 1) and the FC of each piece.
  std::vector<uint32_t> piececps, piecefcs;
  std::vector<std::u16string> fontnames;
  // Current CP, character and the result of the last stream operation (non-zero ends a story).
  uint32_t cp = 0;
  char16_t ch = 0;
  uint32_t fc = 0;
  int32_t streamresult = 0;
  int64_t storylast = -1;  // last CP of the story being read
  int64_t charactersread = 0;
  // Working records.
  TWordPap pap;
  TWordChp chp;
  TWordSep sep, defaultsep;
  TWordPap snapshotpap;
  TWordChp snapshotchp;
  std::vector<TWordStyle> styles;
  TWordBinTable chpbins, papbins;
  // The runs last found (FC range, -1 none): a character inside both reuses the properties.
  int64_t paprunlo = -1, paprunhi = -1, chprunlo = -1, chprunhi = -1;
  // The font entry the last printable character got from its default entry and character
  // properties: the next one with both equal gets the same entry without building a record.
  TWordChp fontchp;
  int32_t fontbase = -1, fontentry = -1;
  // The paragraph format the last printable character wrote, into which line and format record,
  // and from what.
  const TEinezeile* formattedline = nullptr;
  const TAbsatz* formatted = nullptr;
  uint64_t formattedstamp = 0;
  TWordPap formattedpap;
  std::tuple<uint16_t, uint32_t, uint8_t, uint16_t> formattedsep;
  std::vector<uint32_t> sectioncps, sectionsepx;
  std::vector<uint32_t> headercps;
  uint8_t fFacingPages = 0;
  uint16_t dxaTab = 720;
  TWordTableState tablestate;
  // Open fields: per level, true while its code runs; levels past the limit are only counted.
  std::vector<uint8_t> fields;
  int32_t fieldsdeeper = 0;
  int32_t fieldcodes = 0;  // levels of `fields` in their code
  bool applyingstyle = false;  // a character style's own list is being applied
  bool piecessorted = true, sectionssorted = true;
};

// Where the bytes of ApplySprms come from: a page of a bin table bounds the list by the page.
struct TSprmSource {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  bool page = false;
  size_t pagestart = 0;  // offset of bytes inside the page
};

class TWordImportModel {
 public:
  TWordImportModel();
  virtual ~TWordImportModel();
  TWordImportModel(const TWordImportModel&) = delete;
  TWordImportModel& operator=(const TWordImportModel&) = delete;

  // ---- The model ----
  std::vector<TFeld> felder;
  int32_t feldanz = 0;
  std::vector<TMyFont> GlobalFonts;
  int32_t AnzGFonts = 0;
  std::vector<dib> Bilder;
  int32_t anzbilder = 0;
  std::array<std::u16string, 8> DokumentProps;
  int32_t cfeld = 0, czeile = 0, cchar = 0;
  int32_t mfeld = 0, mzeile = 0, mchar = 0;
  bool needRefreshTableWidths = false;

  std::u16string Gfontname = u"Times New Roman";
  double Gfontsize = 12;
  TColor32 Gfontcolor = 0;
  uint8_t Gfontstyle = 0;
  uint8_t GfontCharSet = 1;
  TColor32 Gbkcol = 0xFFFFFF;
  TColor32 Gscol = 0x808080;
  TColor32 Gucol = 0x00FFFF;
  bool Gtransp = true;
  uint16_t Gops = 0;

  int32_t printerdpi = 600;
  int32_t printerpagewidth = 0, printerpageheight = 0;
  double pagewidthmm = 210, pageheightmm = 297;

  Teinzeichen* NewChar();
  int32_t GetNewFontIndex(const TMyFont& font0);
  static void InitNewLine(std::vector<TEinezeile>& zeilen, int32_t nr);
  void InsertNewLine(int32_t f, int32_t z);
  static void SetStandardCellDesign(TCellDesign& design);
  // A font at fsize points for fdpi, zoom in percent; the caller deletes it (gdi::DeleteObject).
  static gdi::HFONT selfont(std::u16string_view fname, double zoom, double fsize, int32_t fdpi, uint8_t fontStyle,
                       uint8_t charset, bool doppelt);
  void RenderChar(Peinzeichen zeich, bool hoch, std::u16string_view ss);
  void SetPrinterProps();
  static void SetPCharText(std::u16string& txt, std::u16string_view text) { txt = std::u16string(text); }
  static void SettingOps(uint16_t& w, int num, bool setted);
  static bool GettingOps(uint16_t w, int num);
  static void SettingOpsB(uint8_t& w, int num, bool setted);
  static bool GettingOpsB(uint8_t w, int num);

  // Areas, pages, headers and footers.
  void NewField();
  void NewPage(bool lines);
  void CreateHeaderFooter();
  void DeleteField(int32_t f);
  void FreeFields();
  static void freezeichen(Teinzeichen& zeichen);
  void FreeBilderListe();
  // The empty model of a new window: A4, body area 0 and the six header and footer areas.
  void ResetModel();

  // ---- The Word reader ----
  bool OpenWordFile(const std::filesystem::path& fname);
  // The same on the file's bytes (tests, fuzzing).
  bool OpenWordBytes(std::vector<uint8_t> bytes);
  void ReadFontNames();
  void ReadPieceTable();
  // FC of cp and whether its characters are 16 bits wide; false when no piece holds cp.
  bool CpToFc(uint32_t cp, uint32_t& fc, bool& wide) const;
  void ReadDocumentOptions();
  void ReadDocumentStrings();
  void ReadStory(int64_t first, int64_t last);

  void ReadBinTable(uint32_t fc, uint32_t lcb, TWordBinTable& result);
  void ReadStyleSheet();
  void EnsureStyle(uint32_t i);
  void LoadRunProperties(const TWordBinTable& table, TRunKind kind, uint32_t fc);
  void ApplySprms(const TSprmSource& source);
  void ApplySprms(const uint8_t* bytes, size_t length) { ApplySprms(TSprmSource{bytes, length, false, 0}); }

  void ReadSectionTable(uint32_t fc, uint32_t lcb);
  void ReadHeaderTable(uint32_t fc, uint32_t lcb);
  void ResetSectionProperties();
  bool ApplySectionAt(uint32_t cp);
  void ApplyPageSetup();
  void ReadHeaderFooterStory(int32_t area, int32_t kind);
  void MoveToAreaEnd(int32_t area);

  void ImportCharacter();
  void EndCellLine();
  void ResetTableState();
  static TColor32 IcoToColor(uint32_t index, TColor32 def = 0);
  static TColor32 ShadingColor(TColor32 fore, TColor32 back, uint32_t ipat);

  void ReadInlinePicture();
  void AddPictureChar(dib& picture);
  void MetafileToPicture(std::vector<uint8_t>& bits, size_t size);

  TWordReaderState rd;
  // The picture size of the picture being read (twips), for AddPictureChar.
  int32_t picdxaGoal = 0, picdyaGoal = 0;
  // Characters one import reads over all stories (tests lower it).
  int64_t maxcharacters = limits::kMaxWordImportCharacters;
  // Set by Escape: the reading loops stop, the model stays as it is.
  bool escapepressed = false;
  // The message of the last failed open (empty when none was shown).
  std::u16string lastmessage;

  // ---- What the reader asks of the window ----
  virtual void SetProStatus(int32_t percent) { (void)percent; }
  virtual void ProcessMessages() {}
  virtual void ShowErrorMessage(std::u16string_view text) { lastmessage = std::u16string(text); }
  // Plays Windows metafile bits into a 24-bit picture at 96 dpi; the window and the probe pass
  // the metafile player. No player: no picture.
  std::function<bool(std::span<const uint8_t> wmf, dib& out)> playmetafile;

 private:
  void LoadCharacterPage(const std::array<uint8_t, 512>& page, uint32_t fc, bool& found);
  void LoadParagraphPage(const std::array<uint8_t, 512>& page, uint32_t fc, bool& found);
  void ChangeTabs(const uint8_t* op, size_t size);
  void DefineTable(const uint8_t* op, size_t size);
  void DefineTableShading(const uint8_t* op, size_t size);
  void ApplyOneSprm(uint16_t sprm, const uint8_t* op, size_t size);
  void ImportPrintable(char16_t ch);
  // The character itself, once its paragraph's format is written.
  void AddPrintable(char16_t ch);
  // Characters from the current one to the next line or paragraph end of the story.
  size_t CharactersToLineEnd() const;
  // The font entry of a printable character made with entry `font` and properties chp.
  int32_t PrintableFontIndex(TMyFont font, const TWordChp& chp);
  void LoadProperties();
  void ReadPictureRecords(size_t at, int64_t remaining);
  // Measured sizes by font entry and text; one character by font entry << 16 | character.
  std::map<std::pair<int32_t, std::u16string>, std::pair<double, double>> measured;
  std::unordered_map<uint64_t, std::pair<double, double>> measuredone;
  // Characters below U+0100 of the first font entries, by entry and character (width -1: not
  // measured yet): nearly every character of a document, without hashing.
  static constexpr int32_t kLatinMeasuredFonts = 64;
  std::vector<std::array<std::pair<double, double>, 256>> measuredlatin;
  // The font entry the last new character took: characters mostly come in runs of one font.
  int32_t lastfontindex = -1;
  // Counts every change that may move or replace lines and format records: a pointer the reader
  // kept to one is stale once this moved on.
  uint64_t linestamp = 1;
  // Created fonts by face, pixel height, style and character set, deleted with the model.
  std::map<std::tuple<std::u16string, int32_t, uint8_t, uint8_t>, gdi::HFONT> fonts;
  int32_t measureddpi = 0;
  gdi::HFONT CachedFont(std::u16string_view name, double size, uint8_t style, uint8_t charset);
};

}  // namespace vellumor
