// Creating, releasing and copying annotation records. The per-page undo store keeps copies of a
// page's annotations in every level, so a copy shares nothing changeable with its source (text
// blocks, which never change once made, are shared).
#include "annotations/Comment.h"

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

}  // namespace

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
  for (auto member : kCommentStrings)
    dest.*member = source.*member;
  for (auto member : kCommentEntryTexts)
    dest.*member = source.*member;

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
