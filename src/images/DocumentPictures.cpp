// The pictures and form XObjects of the document: their records, the reader of their dictionaries
// and the loading pass that reads every record and merges the resources of forms into the document
// lists.
#include <array>
#include <cctype>
#include <cmath>

#include "document/Document.h"
#include "core/PdfStrings.h"
#include "document/DictValues.h"
#include "fonts/FontNumbers.h"
#include "images/PictureDecoding.h"
#include "images/PictureFilters.h"
#include "images/FormContent.h"
#include "interpret/ResourceRenaming.h"
#include "interpret/OptionalContent.h"

namespace vellumor {

namespace {

// The position of an entry's value: the body of the referenced object, or the value itself. False
// when a reference cannot be followed. The cursor is kept.
bool ValueOrReferencedPosition(TPdfFile& f, const TDirEntry& e, int32_t& pos) {
  if (e.tokens.size() < 4 || e.tokens[3] != "R") {
    pos = e.valuepos;
    return true;
  }
  return ResolveDictPosition(f, e, pos);
}

// An integer given directly or in an object of its own (/Width 12 0 R).
bool DirectOrReferencedInt(TPdfFile& f, const std::vector<std::string>& t, int32_t& value) {
  if (t.size() > 3 && t[3] == "R") {
    std::string token;
    return ReferencedToken(f, t, token) && TPdfFile::ParseInteger(token, value);
  }
  return t.size() >= 2 && TPdfFile::ParseInteger(t[1], value);
}

int32_t FilterCode(const std::string& name) { return PictureFilterCode(FilterKindOf(name)); }

}  // namespace

TBild* TDocument::NewPictureRecord(int32_t pos, int32_t obj, int32_t gen) {
  TBild* b = bilder.Add();
  if (!b) return nullptr;
  b->texte = std::make_unique<TDynaArray<ttext>>(&atext);
  b->matrix = IdentityMatrix();
  b->picpages = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
  b->rres = std::make_unique<TDynaArray<TFormUseRect>>(&arre);
  b->earlychange = 1;
  b->pos = pos;
  b->obj = obj;
  b->gen = gen;
  return b;
}

namespace {

// Whether a /Group entry (in place or through a reference) says /K true.
bool GroupIsKnockout(TPdfFile& f, const std::vector<std::string>& t) {
  std::vector<std::string> tokens(t.begin() + 1, t.end());
  int32_t obj = 0, gen = 0;
  if (ReferenceNumbers(t, obj, gen)) {
    tokens.clear();
    const int32_t saved = f.fpos;
    if (f.findobjstart(obj, gen) && f.ReadToken() == "<<") {
      // The group dictionary's few entries; nested dictionaries end nothing here.
      int depth = 1;
      for (int n = 0; n < 64 && depth > 0 && f.fpos < f.flen; ++n) {
        std::string tok = f.ReadToken();
        if (tok == "<<") ++depth;
        if (tok == ">>") --depth;
        tokens.push_back(std::move(tok));
      }
    }
    f.fpos = saved;
  }
  for (size_t i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i] == "/K") return tokens[i + 1] == "true";
  return false;
}

}  // namespace

void TDocument::ReadInPicInfoDir() {
  if (!abild) return;
  TBild& b = *abild;
  b.isimage = true;
  SeekFile(b.pos);
  if (ReadToken() != "obj") SeekFile(b.pos);
  {
    TDirsScope scope(*this);
    ReadDictToDirs();
    b.pos2 = fpos;
    const TDynaArray<TDirEntry>& list = *dirs;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const TDirEntry& e = list[i];
      const std::vector<std::string>& t = e.tokens;
      if (t.empty()) continue;
      const std::string& key = t[0];
      const bool ref = t.size() >= 4 && t[3] == "R";
      int32_t obj = 0, gen = 0, pos = 0;
      if (key == "/Group") {
        b.isgroupobject = true;
        b.knockout = GroupIsKnockout(*this, t);
      } else if (key == "/Subtype" && t.size() >= 2) {
        if (t[1] == "/Image") b.isimage = true;
        if (t[1] == "/Form") b.isform = true;
      } else if (key == "/BBox") {
        // Numbers may be references to number objects.
        std::array<double, 4> v{};
        if (ResolvedArrayNumbers(*this, t, v) == 4)
          for (size_t k = 0; k < 4; ++k) b.bbox[k] = static_cast<float>(v[k]);
      } else if (key == "/Matrix") {
        std::array<double, 6> v{};
        b.matrix = ResolvedArrayNumbers(*this, t, v) == 6 ? MatrixOf(v) : IdentityMatrix();
      } else if (key == "/Resources") {
        if (ValueOrReferencedPosition(*this, e, pos)) {
          b.frespos = pos;
          b.fressetted = true;
        }
      } else if (key == "/SMask" || (key == "/Mask" && !(t.size() >= 2 && t[1] == "[" && t.back() == "]"))) {
        // A name (/SMask /None) is no mask: the image shows whole.
        if (t.size() >= 2 && t[1].starts_with("/")) continue;
        if (ValueOrReferencedPosition(*this, e, pos)) {
          b.smaskpos = pos;
          b.smasksetted = true;
          if (ref && ReferenceNumbers(t, obj, gen)) {
            b.smaskobj = obj;
            b.smaskgen = gen;
            if (key == "/Mask") b.smaskisnormalmask = true;
          }
        }
      } else if (key == "/Mask") {
        // A colour key: a minimum and a maximum per component.
        b.transmaskvalues = 0;
        for (size_t k = 2; k + 1 < t.size() && k - 2 < 8; ++k) {
          int32_t v = 0;
          if (!TPdfFile::ParseInteger(t[k], v)) continue;
          b.transmask[k - 2] = v;
          ++b.transmaskvalues;
        }
        b.istransparent = true;
      } else if (key == "/Width") {
        DirectOrReferencedInt(*this, t, b.width);
      } else if (key == "/Height") {
        DirectOrReferencedInt(*this, t, b.height);
      } else if (key == "/Decode" && t.size() >= 4) {
        double d0 = 0, d1 = 0;
        // [1 0] inverts the samples; [N 0] with N above 1 inverts the indexes of an Indexed
        // image (N = 2^bpc - 1), which picture decoding does on its palette.
        if (ParseFontNumber(t[2], d0) && ParseFontNumber(t[3], d1) && d0 >= 1 && d1 == 0) {
          b.invertccitt = !b.invertccitt;
          b.decodeinvert = true;
        }
      } else if (key == "/OC") {
        if (ValueOrReferencedPosition(*this, e, pos)) {
          b.ocpos = pos;
          b.ocposssetted = true;
          if (ref && ReferenceNumbers(t, obj, gen)) {
            b.ocprops.obj = obj;
            b.ocprops.gen = gen;
          }
        }
      } else if (key == "/DecodeParms") {
        b.prebits = 8;
        b.precolumns = 1;
        b.precolors = 1;
        if (ValueOrReferencedPosition(*this, e, pos)) {
          b.decodeparamspos = pos;
          b.decodeparamsssetted = true;
        }
      } else if (key == "/BitsPerComponent" && t.size() >= 2) {
        if (!TPdfFile::ParseInteger(t[1], b.bpp)) b.bpp = 8;
      } else if (key == "/ImageMask" && t.size() >= 2) {
        std::string v = t[1];
        for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        b.imagemask = v == "TRUE";
      } else if (key == "/Interpolate" && t.size() >= 2) {
        b.interpolate = t[1] == "true";
      } else if (key == "/ColorSpace") {
        b.FarbMODE = 1;
        if (t.size() > 1 && t[1].starts_with("/")) {
          const std::string& n = t[1];
          if (n == "/DeviceRGB" || n == "/CalRGB") b.FarbMODE = 3;
          if (n == "/DeviceCMYK" || n == "/CalCMYK") b.FarbMODE = 4;
        } else if (t.size() > 2 && t[1].starts_with("[")) {
          b.colorspacepos = e.valuepos;
          b.readcolorspace = true;
        } else if (ref && ResolveDictPosition(*this, e, pos)) {
          b.colorspacepos = pos;
          b.readcolorspace = true;
        }
      } else if (key == "/Length") {
        if (ref || t.size() == 2) DirectOrReferencedInt(*this, t, b.len);
      } else if (key == "/Filter" && !b.filterssetted) {
        b.filterssetted = true;
        ReadFilterNames(*this, t, b.filters);
        for (const std::string& name : b.filters) b.filter = FilterCode(name);
      }
    }
  }

  // A JPEG 2000 picture may leave out /BitsPerComponent (and /ColorSpace): its codestream says
  // both, and the decoder gives 8-bit samples.
  if (b.filter == FilterCode("/JPXDecode") && b.bpp <= 0) b.bpp = 8;

  if (b.ocposssetted) {
    aprop = &b.ocprops;
    b.ocprops.ocgs = std::make_unique<TDynaArray<TOCGroup>>(&aocgs);
    SeekFile(b.ocpos);
    ReadAProperty(*this, b.ocprops);
  }

  if (b.decodeparamsssetted && !b.interpreted) {
    ForEachDictEntry(*this, b.decodeparamspos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) return;
      auto intOr = [&](int32_t& field, int32_t fallback) {
        if (!TPdfFile::ParseInteger(t[1], field)) field = fallback;
      };
      if (t[0] == "/Predictor") intOr(b.predictor, 1);
      if (t[0] == "/EarlyChange") intOr(b.earlychange, 1);
      if (t[0] == "/EncodedByteAlign" && t[1] == "true") b.EncodedByteAlign = true;
      if (t[0] == "/Columns") intOr(b.precolumns, 1);
      if (t[0] == "/Colors") intOr(b.precolors, 1);
      if (t[0] == "/BitsPerComponent") intOr(b.prebits, 8);
      if (t[0] == "/K") intOr(b.CCITTkparam, 0);
      if (t[0] == "/BlackIs1" && t[1] == "true") b.invertccitt = !b.invertccitt;
      int32_t pos = 0;
      if (t[0] == "/JBIG2Globals" && IsReference(t) && ResolveDictPosition(*this, e, pos)) {
        b.jbig2globalspos = pos;
        b.jbig2globalssetted = true;
      }
    });
  }

  if (b.jbig2globalssetted) {
    // The globals are a stream of their own, with filters of their own (a Flate-compressed one
    // is common).
    std::vector<std::string> filters;
    ForEachDictEntry(*this, b.jbig2globalspos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.empty()) return;
      if (t[0] == "/Filter" && filters.empty()) ReadFilterNames(*this, t, filters);
      if (t[0] != "/Length") return;
      if ((IsReference(t) || t.size() == 2) && DirectOrReferencedInt(*this, t, b.jbig2globalslen))
        b.jbig2globalslensetted = true;
    });
    if (b.jbig2globalslensetted && b.jbig2globalslen > 0 && ReadToken() == "stream" &&
        b.jbig2globalslen <= flen - fpos) {
      b.jbig2globalsbuf.assign(fi + fpos, fi + fpos + b.jbig2globalslen);
      std::string unsupported;
      if (!ApplyPictureFilters(b.jbig2globalsbuf, filters, filters.size(), 1, &unsupported))
        b.jbig2globalsbuf.clear();
      b.jbig2globalslen = static_cast<int32_t>(b.jbig2globalsbuf.size());
    }
  }
}

bool TDocument::LoadAllPictures() {
  bloaded = 0;
  bool result = false;
  resentrycache.clear();
  rescategorycache.clear();
  // The renamed contents stay with the document. Every pass (one per level of forms inside
  // forms) fills the same blocks: an arena of its own would keep a first block for each level's
  // few small contents.
  TBytesArena arena;
  for (int pass = 0; pass < limits::kMaxFormNesting; ++pass) {
    AddToStatusMemo(MessageText(17) + NumberText(bilder.Count()));
    const uint32_t count = bilder.Count();
    for (uint32_t i = 0; i < count; ++i) {
      TBild* b = bilder.GetObject(i);
      if (b->interpreted) continue;
      SetProStatus(static_cast<int32_t>(i * 100 / count));
      b->invertccitt = false;
      ReadInPicInfoDir();
    }
    SetProStatus(0);
    AddToStatusMemo(MessageText(18));
    picwasreadedin = ReadPicturesOption();

    for (uint32_t i = 0; i < bilder.Count(); ++i) {
      bilder.GetObject(i);
      ParseBildRessourcen();
    }
    for (uint32_t i = 0; i < bilder.Count(); ++i) {
      bilder.GetObject(i);
      DeepParseBildRessourcen();
    }
    MergeDuplicateRenames();
    // Each form's content is built, then renamed at once: building needs no resources and
    // renaming needs no other form's content, and one form at a time reuses the working blocks
    // instead of keeping every form's content twice. Images are decoded when first drawn.
    const uint32_t now = bilder.Count();
    // Copies of one form are built and renamed once and share one block.
    TRenamedContents renamed;
    for (uint32_t i = 0; i < now; ++i) {
      TBild* b = bilder.GetObject(i);
      if (b->interpreted) continue;
      SetProStatus(static_cast<int32_t>(std::lround(i * 100.0 / now)));
      if (!b->isform) {
        b->interpreted = true;
        continue;
      }
      const auto nr = static_cast<int32_t>(i);
      const std::optional<TOwnerRenames> renames = OwnerRenames(*this, nr, false);
      std::optional<TFormStream> stream;
      bool whole = true;
      if (picwasreadedin && i < count) {
        stream = FormStreamOf(*this, *b);
        if (stream) {
          // The recipe says how the content is renamed too; no names of its own leave it as built.
          stream->recipe.append(1, '\0').append(renames ? renames->key : std::string());
          if (const TSharedBytes* known = renamed.Find(stream->bytes, stream->length, stream->recipe)) {
            b->formpoi = *known;
            b->formlen = static_cast<int32_t>(b->formpoi.size());
            ++bloaded;
            b->interpreted = true;
            continue;
          }
        }
        if (BuildFormContent(*this, *b, [this, &whole](const std::string& name) {
              whole = false;
              AddToStatusMemo(MessageText(10) + WidenBytes(name) + u" " + MessageText(20));
            }))
          ++bloaded;
      }
      if (renames && !b->formpoi.empty()) RenameFormContent(*this, *b, nr, *renames, arena);
      // A form whose filter failed tells so for each copy: it is built again.
      if (stream && whole && !b->formpoi.empty())
        renamed.Keep(stream->bytes, stream->length, std::move(stream->recipe), b->formpoi);
      b->interpreted = true;
    }
    SetProStatus(0);
    if (!ReLoadNewRessPics()) break;
    result = true;
  }
  return result;
}

void TDocument::LoadOnePicture() {
  if (!abild) return;
  TPictureContext how;
  how.cmyktorgb = CMYKTORGB;
  how.ownjbig2first = ownjbig2first;
  how.unsupported = [this](const std::string& name, int32_t message) {
    AddToStatusMemo(MessageText(10) + WidenBytes(name) +
                    u" " + MessageText(message));
  };
  bloaded += vellumor::LoadOnePicture(*this, *abild, how);
}

void TDocument::DestBild(TBild& b) {
  b.toincludename.clear();
  FreeDib(b.di);
  b.formpoi.clear();
  b.formlen = 0;
  b.rpal.clear();
  b.jbig2globalsbuf.clear();
  b.picpages.reset();
  b.rres.reset();
  b.texte.reset();
  b.ocprops.ocgs.reset();
  b.filters.clear();
}

}  // namespace vellumor
