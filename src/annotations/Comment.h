// An annotation or form-field node of a page (`TComment`, list `TPageRec.annots`) with the records
// of its lists. A field node without a widget of its own sits in the list of the page of its first
// kid; the field tree is tied together by links (object numbers, or `flex` for records made in the
// program), not by nesting.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/EntryText.h"
#include "core/DateTime.h"
#include "core/DynaArray.h"
#include "interpret/PageObject.h"

namespace vellumor {

// A quadrilateral: four corners as eight floats (inches in an annotation's `quads`).
struct TTextMark {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  bool operator==(const TTextMark&) const = default;
};

// A kid of a field node: by object number for a kid read from the file, by `flex` (byflex) for
// one made in the program.
struct TKidRef {
  int32_t flex = 0;
  int32_t obj = 0;
  int32_t gen = 0;
  bool byflex = false;
  bool operator==(const TKidRef&) const = default;
};

// A choice option: export value and display text (the same text for an option given as one).
struct TOptItem {
  std::u16string exportvalue;
  std::u16string displaytext;
  bool operator==(const TOptItem&) const = default;
};

// One ink point or polygon vertex.
struct TInkPoint {
  float x = 0;
  float y = 0;
  bool operator==(const TInkPoint&) const = default;
};

// One appearance stream of an annotation: where it lies in the source file, its dictionary
// values, its decoded content and, once interpreted, its page objects in `objects`. A form's
// save gives thousands of fields one each, so the record holds only what outlives the reading of
// its stream (where the resource dictionaries lie is the reader's own), its texts share one block
// with every equal copy, its content takes a block of exactly its size, and its /Matrix a block
// only when it is not the identity (a made stream's, and nearly every file's, is).
struct TAppearanceEntry {
  uint8_t mode = 0;             // 0 normal, 1 rollover, 2 down, 3 one stream for all three
  bool decoded = false;         // the content is the decoded stream
  bool pending = false;         // obj/gen name a stream of the source file still to be read
  bool built = false;           // made or remade in the program: saved as a new stream object
  int32_t respage = 0;          // negative pseudo page its named resources are registered under
  int32_t srcobj = 0;           // object number in the source file, for the writer
  int32_t obj = 0, gen = 0;
  float bbox[4] = {0, 0, 0, 0};

  std::span<const uint8_t> Data() const { return {data_.get(), static_cast<size_t>(datalen_)}; }
  std::string_view DataText() const { return {reinterpret_cast<const char*>(data_.get()), static_cast<size_t>(datalen_)}; }
  int32_t DataSize() const { return datalen_; }
  void SetData(std::span<const uint8_t> bytes);
  void SetData(std::string_view bytes);
  void ClearData() { SetData(std::string_view()); }
  TMatrixx Matrix() const { return matrix_ ? *matrix_ : IdentityMatrix(); }
  void SetMatrix(const TMatrixx& m);

 private:
  // Beside the plain values, so the record has no padding.
  int32_t datalen_ = 0;
  std::unique_ptr<uint8_t[]> data_;
  std::unique_ptr<TMatrixx> matrix_;  // none: the identity

 public:
  TEntryText resources;         // the /Resources entry as text, key included
  TEntryText statename;         // appearance state with its slash ("/Yes"), empty for a single stream
  std::unique_ptr<TDynaArray<ttext>> objects;  // the interpreted appearance, made when first needed
};

// The plain values the annotation reader fills and the painter reads: a copy of a record copies
// them all at once.
struct TCommentValues {
  // Rectangle in inches: x from the origin of user space, y downward from the top of the page.
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t color = 0;  // /C, red in the low byte
  bool colorpresent = false;
  uint32_t icolor = 0;  // /IC
  bool icolorpresent = false;
  float caalpha = 1;  // /CA
  bool caalphapresent = false;
  float lw = 1;  // border or line width in page units
  bool bspresent = false;
  int32_t dcount = 0;
  float d[10] = {};
  float bei = 0;  // /BE /I
  float lline[4] = {};  // /L: start and end, inches relative to (x1, y1)
  float ll = 0, llo = 0, lle = 0;
  uint32_t bgcolor = 0, bccolor = 0;  // /MK /BG and /BC
  bool bgcolorsetted = false, bccolorsetted = false;
  uint32_t textcolor = 0;  // from /DA
  int32_t rotate = 0;      // /MK /R
  int32_t quadding = 0;    // /Q
  int32_t ffflags = 0;     // /Ff
  int32_t flags = 0;       // /F
  int32_t oh = 0;
  bool textsetted = false, captionsetted = false;
  bool popupsetted = false, parentsetted = false;
  int32_t popupobj = 0, popupgen = 0, parentobj = 0, parentgen = 0;
  bool selected = false;
  bool comchanged = false;  // changed in the program since its appearance was made
  bool setfontforcom = false, fontnrpreset = false;
  int32_t fonttoset = 0, fontnrpre = 0;
  int32_t fontnrtouse = 0;  // n of "/FontToUse" + n, the chosen font's name in a built appearance
  // The rectangle before the current move, resize or layout command.
  float ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
  bool istransparent = false;
  bool cscriptissimple = false;  // the calculation script calls AFSimple_Calculate
  // A link made in the program: 1 to page linkpage at (linkxp, linkyp from the top), 2 the action
  // text in `action`; 0 as read.
  int32_t linkmode = 0;
  int32_t linkpage = 0;
  float linkxp = 0, linkyp = 0;
  int32_t appobj = 0;  // object number the writer gives the appearance
  // Links of records made in the program: their own link number, and their pop-up's and parent's.
  int32_t flex = 0;
  int32_t popflex = 0, linkflex = 0;
  bool popupflex = false, parentflex = false;
  // Where each /InkList stroke starts in `ink`: strokes are separate figures.
  std::vector<uint32_t> inkstarts;
  // The page's /Annots array names the record in the source file (a field node read as a parent
  // does not stand there).
  bool annotsentry = false;

  // Every value, so a value added later counts without being listed anywhere.
  bool operator==(const TCommentValues&) const = default;
};

struct TComment : TCommentValues {
  int32_t comobj = 0, comgen = 0;
  int32_t compos = 0;      // offset of an annotation dictionary written inline in /Annots
  int32_t calcorder = 0;
  bool readed = false;
  bool comsetted = false;     // comobj/comgen are valid
  bool compossetted = false;  // compos is valid
  bool ischecked = false;
  bool ReadInWasActive = false;  // filled by the annotation reader
  bool openit = false;           // the pop-up is shown open
  int32_t kind = 0;              // annotation kind from /Subtype, 0 for a field node without one
  int32_t name = 0;              // icon number (2 is /Note)
  TDateTime date;
  std::u16string text, caption, dest, action;
  // Texts most records leave empty or keep only for the writer.
  TEntryText border, aactions, cscript, kscript, fscript, bes, le, it, paction, dastring, drstring, appear,
      appearstate, checkedstate, ca, dirwokids, dirrest, formtype, subtype, style;
  // The /V entry's text when the value is an array (several list-box values) or a dictionary (a
  // signature), which `text` cannot hold: `text` then has the first value. Empty otherwise.
  TEntryText ventry;
  std::unique_ptr<TDynaArray<TTextMark>> quads;
  std::unique_ptr<TDynaArray<TKidRef>> ckids;
  std::unique_ptr<TDynaArray<TOptItem>> opts;
  std::unique_ptr<TDynaArray<TAppearanceEntry>> apps;
  std::unique_ptr<TDynaArray<TInkPoint>> ink;
};

// The current-element fields the lists of an annotation are bound to.
struct TCommentBindings {
  TTextMark** atextmark = nullptr;
  TKidRef** ackid = nullptr;
  TOptItem** aopt = nullptr;
  TAppearanceEntry** aapp = nullptr;
  TInkPoint** aink = nullptr;
  ttext** atext = nullptr;
};

// Gives an annotation its five empty lists.
void CreateCommentLists(TComment& c, const TCommentBindings& b);

// Releases everything the annotation owns; the record itself stays (zero-filled).
void FreeAcom(TComment& c);
// Releases every annotation of the list and empties it.
void FreeAcomList(TDynaArray<TComment>& list);

// Whether two records hold the same values, texts and lists, so that a save writes the same
// object from either. The page objects interpreted from an appearance and the pseudo page its
// resources are registered under are the reader's, not the record's, and are left out.
bool SameComment(const TComment& a, const TComment& b);

// Copies an annotation into dest with new lists and texts. The appearance records keep their
// data; their object lists are copied only with withapptexte, else they are empty.
void CopyComment(const TComment& source, TComment& dest, bool withapptexte, const TCommentBindings& b);

}  // namespace vellumor
