// Creating, releasing and copying annotation records. The per-page undo store keeps copies of a
// page's annotations in every level, so a copy shares nothing changeable with its source (text
// blocks, which never change once made, are shared).
#include "annotations/Comment.h"

#include <algorithm>
#include <cstring>

#include "annotations/CommentTexts.h"

namespace vellumor {

namespace {

template <typename T>
std::unique_ptr<TDynaArray<T>> NewList(T** current) {
  return std::make_unique<TDynaArray<T>>(current);
}

// Appends a copy of every record of source to dest (a plain value copy of each).
template <typename T>
void CopyRecords(const TDynaArray<T>* source, TDynaArray<T>& dest) {
  if (!source) return;
  for (uint32_t i = 0; i < source->Count(); ++i) {
    T* e = dest.Add();
    if (!e) return;
    *e = (*source)[i];
  }
}

// Equal texts, compared as bytes: pages copied from one file give thousands of pairs.
template <typename S>
bool SameText(const S& a, const S& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

template <typename T>
bool SameRecords(const TDynaArray<T>* a, const TDynaArray<T>* b) {
  const uint32_t n = a ? a->Count() : 0;
  if (n != (b ? b->Count() : 0)) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!((*a)[i] == (*b)[i])) return false;
  return true;
}

bool SameAppearance(const TAppearanceEntry& a, const TAppearanceEntry& b) {
  const TMatrixx ma = a.Matrix(), mb = b.Matrix();
  return a.mode == b.mode && a.decoded == b.decoded && a.pending == b.pending && a.built == b.built &&
         a.srcobj == b.srcobj && a.obj == b.obj && a.gen == b.gen && std::equal(a.bbox, a.bbox + 4, b.bbox) &&
         ma.a == mb.a && ma.b == mb.b && ma.c == mb.c && ma.d == mb.d && ma.e == mb.e && ma.f == mb.f &&
         a.DataText() == b.DataText() && SameText(a.resources, b.resources) && SameText(a.statename, b.statename);
}

}  // namespace

// SameComment lists every member TComment and TAppearanceEntry add to the values: one added there
// must be added to the comparison too (the values compare whole).
static_assert(sizeof(void*) != 8 || sizeof(TComment) - sizeof(TCommentValues) == 392, "compare the new member in SameComment");
static_assert(sizeof(void*) != 8 || sizeof(TAppearanceEntry) == 80, "compare the new member in SameComment");

bool SameComment(const TComment& a, const TComment& b) {
  if (!(static_cast<const TCommentValues&>(a) == static_cast<const TCommentValues&>(b))) return false;
  const TDateTime& da = a.date;
  const TDateTime& db = b.date;
  if (a.comobj != b.comobj || a.comgen != b.comgen || a.compos != b.compos || a.calcorder != b.calcorder ||
      a.readed != b.readed || a.comsetted != b.comsetted || a.compossetted != b.compossetted ||
      a.ischecked != b.ischecked || a.ReadInWasActive != b.ReadInWasActive || a.openit != b.openit ||
      a.kind != b.kind || a.name != b.name || da.year != db.year || da.month != db.month || da.day != db.day ||
      da.hour != db.hour || da.minute != db.minute || da.second != db.second || da.valid != db.valid)
    return false;
  for (auto member : kCommentStrings)
    if (!SameText(a.*member, b.*member)) return false;
  for (auto member : kCommentEntryTexts)
    if (!SameText(a.*member, b.*member)) return false;
  if (!SameRecords(a.quads.get(), b.quads.get()) || !SameRecords(a.ckids.get(), b.ckids.get()) ||
      !SameRecords(a.opts.get(), b.opts.get()) || !SameRecords(a.ink.get(), b.ink.get()))
    return false;
  const uint32_t apps = a.apps ? a.apps->Count() : 0;
  if (apps != (b.apps ? b.apps->Count() : 0)) return false;
  for (uint32_t i = 0; i < apps; ++i)
    if (!SameAppearance((*a.apps)[i], (*b.apps)[i])) return false;
  return true;
}

// A form's save makes one record per field: its size is most of what the made appearances hold
// beside their content.
static_assert(sizeof(void*) != 8 || sizeof(TAppearanceEntry) <= 80);

void TAppearanceEntry::SetData(std::span<const uint8_t> bytes) {
  // A content that could not be counted in the record is no appearance stream.
  const size_t n = bytes.size() <= static_cast<size_t>(INT32_MAX) ? bytes.size() : 0;
  std::unique_ptr<uint8_t[]> block;
  if (n > 0) {
    block.reset(new uint8_t[n]);
    std::memcpy(block.get(), bytes.data(), n);
  }
  data_ = std::move(block);
  datalen_ = static_cast<int32_t>(n);
}

void TAppearanceEntry::SetData(std::string_view bytes) {
  SetData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TAppearanceEntry::SetMatrix(const TMatrixx& m) {
  const TMatrixx one = IdentityMatrix();
  if (m.a == one.a && m.b == one.b && m.c == one.c && m.d == one.d && m.e == one.e && m.f == one.f)
    matrix_.reset();
  else if (matrix_)
    *matrix_ = m;
  else
    matrix_ = std::make_unique<TMatrixx>(m);
}

void CreateCommentLists(TComment& c, const TCommentBindings& b) {
  c.quads = NewList(b.atextmark);
  c.ckids = NewList(b.ackid);
  c.opts = NewList(b.aopt);
  c.apps = NewList(b.aapp);
  // One to three appearance streams per annotation: the list holds what it has (the default
  // step of 100 records reserved 25 KB for each, half a gigabyte on a form of 20,000 widgets).
  c.apps->SetBufferSize(1);
  c.ink = NewList(b.aink);
}

void FreeAcom(TComment& c) { c = TComment{}; }

void CopyComment(const TComment& source, TComment& dest, bool withapptexte, const TCommentBindings& b) {
  static_cast<TCommentValues&>(dest) = source;
  dest.comobj = source.comobj;
  dest.comgen = source.comgen;
  dest.compos = source.compos;
  dest.calcorder = source.calcorder;
  dest.readed = source.readed;
  dest.comsetted = source.comsetted;
  dest.compossetted = source.compossetted;
  dest.ischecked = source.ischecked;
  dest.ReadInWasActive = source.ReadInWasActive;
  dest.openit = source.openit;
  dest.kind = source.kind;
  dest.name = source.name;
  dest.date = source.date;
  CopyCommentTexts(source, dest);

  CreateCommentLists(dest, b);
  CopyRecords(source.quads.get(), *dest.quads);
  CopyRecords(source.ckids.get(), *dest.ckids);
  CopyRecords(source.opts.get(), *dest.opts);
  CopyRecords(source.ink.get(), *dest.ink);
  if (source.apps) {
    for (uint32_t i = 0; i < source.apps->Count(); ++i) {
      const TAppearanceEntry& s = (*source.apps)[i];
      TAppearanceEntry* d = dest.apps->Add();
      if (!d) break;
      d->mode = s.mode;
      d->resources = s.resources;
      d->statename = s.statename;
      d->decoded = s.decoded;
      d->pending = s.pending;
      // A stream made for a save stays the program's: its number is that file's, not the source's.
      d->built = s.built;
      d->respage = s.respage;
      d->srcobj = s.srcobj;
      d->obj = s.obj;
      d->gen = s.gen;
      d->SetData(s.Data());
      d->SetMatrix(s.Matrix());
      for (int k = 0; k < 4; ++k) d->bbox[k] = s.bbox[k];
      d->objects = NewList(b.atext);
      if (withapptexte) CopyRecords(s.objects.get(), *d->objects);
    }
  }
}

void FreeAcomList(TDynaArray<TComment>& list) {
  for (uint32_t i = 0; i < list.Count(); ++i) FreeAcom(list[i]);
  list.Clear();
}

}  // namespace vellumor
