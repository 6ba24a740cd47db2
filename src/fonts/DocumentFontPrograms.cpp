// Font descriptors, embedded font programs, the standard fonts' built-in widths, and the
// FreeType faces made from programs.
//
// Programs go to FreeType as they are, whatever their kind (Type 1, TrueType, CFF, OpenType):
// FreeType tells the kinds apart itself. A face reads its program from memory that FreeType
// does not copy, so each face holds a reference to its bytes (released with the face); the
// faces themselves live until the library is restarted at the next opening or released at exit.

#include "document/Document.h"
#include "core/Filters.h"
#include "document/DictValues.h"
#include "fonts/Base14Fonts.h"
#include "fonts/FontCodes.h"
#include "fonts/FaceLibraries.h"
#include "fonts/FontNumbers.h"
#include "fonts/GlyphTables.h"

namespace vellumor {

namespace {

std::u16string Widen(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return out;
}

// Selects the face's charmap: Windows Unicode, any Unicode, Mac Roman, Windows Symbol, in that
// order of preference. The kind chosen (1 Unicode, 2 Mac Roman, 3 Symbol); 0 when none fits, the
// last one tried staying selected.
int32_t ChooseFaceCharmap(FT_Face face) {
  struct Pass {
    int platform;
    int encoding;  // -1: any
    int32_t kind;
  };
  static constexpr Pass kPasses[] = {{3, 1, 1}, {0, -1, 1}, {1, 0, 2}, {3, 0, 3}};
  for (const Pass& p : kPasses) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      FT_CharMap cm = face->charmaps[i];
      // A charmap FreeType refuses to select (such as a variation-sequence table) is no choice.
      if (FT_Set_Charmap(face, cm) != 0) continue;
      if (cm->platform_id == p.platform && (p.encoding < 0 || cm->encoding_id == p.encoding)) return p.kind;
    }
  }
  return 0;
}

}  // namespace

// ---- FreeType library ----

void TDocument::StartFreeType() {
  StopFreeType();
  if (FT_Init_FreeType(&ftlib) != 0) ftlib = nullptr;
}

void TDocument::StopFreeType() {
  if (!ftlib) return;
  // Every face of the library goes with it; no record may use its old face afterwards.
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    fonts[i].face = nullptr;
    fonts[i].hasface = false;
    fonts[i].faceclosed = false;
  }
  FT_Done_FreeType(ftlib);
  ftlib = nullptr;
  facelibraries.Clear();
}

// ---- descriptors ----

void TDocument::ReadFontDescriptors() {
  AddToStatusMemo(MessageText(12));
  // Every record counts for the progress, with or without a descriptor.
  ForEachFontToLoad(nullptr, [this](TFontRec& font, uint32_t) {
    if (!font.hasdescpos) return;
    SeekFile(font.descpos);
    TDirsScope scope(*this);
    ReadDictToDirs();
    font.descfirstkeypos = dirs->Count() > 0 ? (*dirs)[0].keypos : font.descpos + 2;
    font.descent = -100;
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      TDirEntry& e = (*dirs)[k];
      std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) continue;
      const std::string& key = t[0];
      double v = 0;
      if (key == "/MissingWidth") {
        if (ParseFontNumber(t[1], v)) {
          font.missingwidth = static_cast<float>(v);
          font.hasmissingwidth = true;
        }
      } else if (key == "/Descent") {
        if (ParseFontNumber(t[1], v)) font.descent = static_cast<float>(v);
      } else if (key == "/FontWeight") {
        if (ParseFontNumber(t[1], v)) font.fontweight = static_cast<int32_t>(v);
      } else if (key == "/Flags") {
        int32_t flags = 0;
        if (ParseInteger(t[1], flags)) font.flags = flags;
      } else if (key == "/FontFile" || key == "/FontFile2" || key == "/FontFile3") {
        int32_t obj = 0, gen = 0;
        if (!IsReference(t) || !ReferenceNumbers(t, obj, gen)) continue;
        font.fontfilekind = key == "/FontFile" ? 1 : key == "/FontFile2" ? 2 : 3;
        font.fontfileobj = obj;
        font.fontfilegen = gen;
        font.hasfontfile = true;
        font.embedded = true;
        // The entry from its key through its "R": the writer replaces or drops exactly that.
        int32_t end = std::min(e.endpos, flen);
        while (end > e.keypos && (fi[end - 1] == ' ' || fi[end - 1] == '\r' || fi[end - 1] == '\n' ||
                                  fi[end - 1] == '\t' || fi[end - 1] == '\f' || fi[end - 1] == 0))
          --end;
        font.fontfileentrypos = e.keypos;
        font.fontfileentrylen = end - e.keypos;
        font.hasfontfileentry = true;
      } else if (key == "/CIDSet") {
        int32_t obj = 0, gen = 0;
        if (IsReference(t) && ReferenceNumbers(t, obj, gen)) {
          font.cidsetobj = obj;
          font.cidsetgen = gen;
          font.hascidsetref = true;
        }
      } else if (key == "/CharSet") {
        font.hascharset = true;
        std::string text = t[1];
        std::erase(text, '\\');
        t[1] = text;
        font.charsettext = Widen(text);
        for (size_t j = 0; j < font.charsetcodes.size(); ++j)
          font.charsetcodes[j] = static_cast<int16_t>(font.firstchar + static_cast<int32_t>(j));
        ParseCharSet(font.charsettext, font.charsetcodes, &font);
      }
    }
  });
  ClearDirs();
}

// ---- programs ----

void TDocument::ReadEmbeddedFontPrograms() {
  AddToStatusMemo(MessageText(13));
  // Inflating the programs and opening them in FreeType is most of this step's time and touches
  // nothing but the bytes, so it runs on a few threads, each with a FreeType library of its own.
  // This one first reads every stream as it always did (status lines, CIDSets, Type3 glyphs,
  // er, all in list order), then gives the results to their records in list order. A thread
  // reads what the loading needs of a face and closes it at once: the programs are not all held
  // together, and a face is opened again when a glyph of it is wanted.
  struct TProgramToDecode {
    uint32_t font = 0;
    TFontStreamData stream;
    bool wantglyphnames = false;  // the font's /Encoding is a dictionary: /Differences look names up
    TProgramBytes program;
    int32_t programlen = 0;
    bool opened = false;
    int32_t charmapkind = 0;
    int32_t charmap = -1;
    std::unique_ptr<TFaceLoadingFacts> facts;
  };
  std::vector<TProgramToDecode> programs;
  ForEachFontToLoad(
      nullptr,
      [this, &programs](TFontRec& font, uint32_t i) {
        const std::u16string suffix = MessageText(14) + NumberText(i);

        if (font.hascidsetref) {
          if (!findobjstart(font.cidsetobj, font.cidsetgen)) {
            er = true;
          } else {
            const bool ok = ReadFontStream(font.cidsetfilters, font.hascidsetfilters, font.cidsetlen,
                                           font.hascidsetlen, suffix);
            // A missing /Length is damage; a missing "stream" keyword just leaves the font without it.
            if (!font.hascidsetlen) er = true;
            if (ok) {
              sbuf.resize(static_cast<size_t>(slen));
              font.cidset = std::move(sbuf);
              font.cidsetlen = slen;
              font.hascidset = true;
            }
            sbuf.clear();
            slen = 0;
          }
        }

        if (font.hasfontfile) {
          bool wantglyphnames = false;
          if (font.hasencodingpos) {
            SeekFile(font.encodingpos);
            wantglyphnames = ReadToken() == "<<";
          }
          if (!findobjstart(font.fontfileobj, font.fontfilegen)) {
            er = true;
            return;
          }
          const int32_t streampos = fpos;
          {
            ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
              const std::vector<std::string>& t = e.tokens;
              if (t.size() < 2 || t[0] != "/Subtype") return;
              const std::string& v = t[1];
              if (v == "/Type1C" || v == "/Type1" || v == "/MMType1")
                font.fonttype = 1;
              else if (v == "/Type3")
                font.fonttype = 3;
              else if (v == "/TrueType")
                font.fonttype = 2;
              else if (v == "/Type0")
                font.fonttype = 4;
            });
          }
          SeekFile(streampos);
          TFontStreamData stream;
          if (LocateFontStream(font.programfilters, font.hasprogramfilters, font.programstreamlen,
                               font.hasprogramlen, suffix, stream)) {
            TProgramToDecode& p = programs.emplace_back();
            p.font = i;
            p.stream = std::move(stream);
            p.wantglyphnames = wantglyphnames;
          } else {
            er = true;  // no /Length, no "stream", or an unsupported filter
          }
        } else if (font.hascharprocs && ReadType3Option()) {
          ReadType3GlyphProcs();
        }
      },
      false);

  DecodeAhead(
      programs.size(),
      [this, &programs](size_t k) {
        TProgramToDecode& p = programs[k];
        std::vector<uint8_t> bytes = DecodeFontStream(p.stream);
        if (bytes.empty()) return;  // nothing in the stream, or nothing left of it
        bytes.resize(std::min<size_t>(bytes.size(), INT32_MAX));
        p.programlen = static_cast<int32_t>(bytes.size());
        p.program = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        p.opened = facelibraries.WithFace(p.program, [&p](FT_Face face) {
          p.charmapkind = ChooseFaceCharmap(face);
          p.facts = std::make_unique<TFaceLoadingFacts>();
          if (p.wantglyphnames) {
            p.facts->glyphnames = true;
            p.facts->glyphsbyname = FaceGlyphNames(face);
          }
          p.facts->builtin = BuiltinEncodingCharacters(face, p.facts->builtincharacters);
          p.charmap = face->charmap ? FT_Get_Charmap_Index(face->charmap) : -1;
        });
        // The face is closed: the program is read again from the file when it is opened again.
        if (p.opened) p.program.reset();
      },
      [this, &programs](size_t k) {
        TProgramToDecode& p = programs[k];
        TFontRec* font = fonts.GetObject(p.font);
        if (p.programlen == 0) {
          // The text falls back to an installed font.
          er = true;
          return;
        }
        font->programlen = p.programlen;
        if (!p.opened) {
          // A program FreeType cannot open is broken too; the font is drawn with an installed one.
          font->program = std::move(p.program);
          er = true;
          return;
        }
        font->hasface = true;
        font->charmapset = true;
        if (p.charmapkind != 0) font->charmapkind = p.charmapkind;
        font->faceclosed = true;
        font->closedcharmap = p.charmap;
        font->programsource = std::make_unique<TFontStreamData>(std::move(p.stream));
        font->programsourcefile = filegeneration;
        font->loadingfacts = std::move(p.facts);
      });
}

// ---- standard-font metrics ----

void TDocument::LoadBase14Metrics() {
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    TFontRec& font = *fonts.GetObject(i);
    if (font.loaded || font.basefont.empty()) continue;
    ApplyBase14Metrics(font);
  }
}

// ---- faces ----

void TDocument::LoadFontFaceNow(std::shared_ptr<std::vector<uint8_t>> program) {
  if (!afont || !ftlib || !program || program->empty()) return;
  if (afont->program != program) afont->program = program;
  GiveFaceToFont(OpenProgramFace(ftlib, program));
}

void TDocument::GiveFaceToFont(FT_Face face) {
  if (!afont || !face) return;
  afont->face = face;
  afont->hasface = true;
  afont->charmapset = true;
  SetFontEncoding();
  afont->charmapset = true;
}

void TDocument::SetFontEncoding() {
  if (!afont || !afont->hasface || !afont->face) return;
  if (const int32_t kind = ChooseFaceCharmap(afont->face)) afont->charmapkind = kind;
}

void TDocument::SetFontEncodingMac() {
  if (!afont || !afont->hasface || !afont->face) return;
  FT_Face face = afont->face;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    if (FT_Set_Charmap(face, cm) != 0) continue;
    if (cm->platform_id == 1 && cm->encoding_id == 0) {
      afont->charmapkind = 2;
      return;
    }
  }
}

void TDocument::ClearFontCache() {
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    TFontRec& font = *fonts.GetObject(i);
    if (font.iscopy) continue;
    font.glyphcache.reset();
    CloseFontFace(font);
  }
  acache = nullptr;
}

FT_Face TDocument::FontFace(TFontRec& font) {
  if (font.face || !font.faceclosed || !font.hasface) return font.face;
  // The position counts in the bytes the font was read from; another loading has other bytes.
  if (!ftlib || !font.programsource || font.programsourcefile != filegeneration || fi != filedata.data())
    return nullptr;
  std::vector<uint8_t> bytes = DecodeFontStream(*font.programsource);
  if (bytes.empty()) return nullptr;
  bytes.resize(std::min<size_t>(bytes.size(), INT32_MAX));
  auto program = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  FT_Face face = OpenProgramFace(ftlib, program);
  if (!face) return nullptr;
  if (font.closedcharmap >= 0 && font.closedcharmap < face->num_charmaps)
    FT_Set_Charmap(face, face->charmaps[font.closedcharmap]);
  font.program = std::move(program);
  font.face = face;
  font.faceclosed = false;
  return face;
}

std::shared_ptr<std::vector<uint8_t>> TDocument::FontProgram(TFontRec& font) {
  if (!font.program && font.faceclosed) FontFace(font);
  return font.program;
}

void TDocument::CloseFontFace(TFontRec& font) {
  if (!font.face || !font.programsource || font.iscopy) return;
  font.closedcharmap = font.face->charmap ? FT_Get_Charmap_Index(font.face->charmap) : -1;
  FT_Done_Face(font.face);
  font.face = nullptr;
  font.program.reset();
  font.faceclosed = true;
}

}  // namespace vellumor
