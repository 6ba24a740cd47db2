// The "Do" operator: a picture object for an image or form XObject, placed by the CTM (a form by
// its /BBox under the CTM), and the splitting of a form into the content being run, so that its
// objects become objects of the page.
//
// A split replaces the name and "Do" by the form's content framed by two carriage returns and
// reads on from there, so forms named inside it are met in the same run. Each inserted range
// remembers its form: a form met again inside its own content, or more than
// limits::kMaxSplitFormDepth levels down, stays a picture object, and no split makes the buffer
// larger than the decoded-stream cap.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Limits.h"
#include "core/Translation.h"
#include "images/PictureRec.h"
#include "interpret/ContentInterpreter.h"

namespace vellumor {

namespace {

std::u16string WidenXObject(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

// P = M x CTM in double precision.
TMatrixx Multiply(const TMatrixx& m, const TMatrixx& ctm) {
  const double a = ctm.a, b = ctm.b, c = ctm.c, d = ctm.d, e = ctm.e, f = ctm.f;
  return TMatrixx{static_cast<float>(m.a * a + m.b * c),       static_cast<float>(m.a * b + m.b * d),
                  static_cast<float>(m.c * a + m.d * c),       static_cast<float>(m.c * b + m.d * d),
                  static_cast<float>(m.e * a + m.f * c + e), static_cast<float>(m.e * b + m.f * d + f)};
}

}  // namespace

ttext* TContentInterpreter::AddPictureObject(const TMatrixx& p) {
  ttext* o = AddObject(kObjPicture);
  if (!o) return nullptr;
  o->col1 = col1_;
  o->col2 = col2_;
  SetReferences(*o);
  o->wid = 0;
  // The unit square's corners under P: (e, f) plus (0, 0), (a, b), (c, d), (a + c, b + d).
  const double xs[4] = {0, p.a, p.c, static_cast<double>(p.a) + p.c};
  const double ys[4] = {0, p.b, p.d, static_cast<double>(p.b) + p.d};
  const double minx = *std::min_element(xs, xs + 4), maxx = *std::max_element(xs, xs + 4);
  const double miny = *std::min_element(ys, ys + 4), maxy = *std::max_element(ys, ys + 4);
  o->xp = static_cast<float>(p.e + minx);
  o->yp = static_cast<float>(p.f + miny);
  o->xw = static_cast<float>(std::fabs(maxx - minx));
  o->yh = static_cast<float>(std::fabs(maxy - miny));
  o->alpha = static_cast<float>(ctmangle_);
  o->matrix0 = ctm_;
  o->fsize = 12;
  o->hoch = 12;
  return o;
}

void TContentInterpreter::XObjectOperator() {
  const std::string_view name = Operand(1);
  const int32_t nameoffset = OperandOffset(1);
  const int32_t index = options_.resources ? options_.resources->FindPicture(name) : -1;
  const TBild* pic = options_.resources ? options_.resources->Picture(index) : nullptr;
  if (!pic && Messages()) Message(TranslatedText(169) + u" " + WidenXObject(name));
  if (!visible_) return;
  if (pic && pic->ocposssetted && pic->ocprops.ocgs && options_.picturevisible && !options_.picturevisible(index))
    return;
  if (pic && !pic->isimage && !pic->isform) return;

  // A form's box maps the unit square with its top edge at y2; its /Matrix is not applied here.
  TMatrixx p = ctm_;
  if (pic && pic->isform) {
    const float x1 = pic->bbox[0], y1 = pic->bbox[1], x2 = pic->bbox[2], y2 = pic->bbox[3];
    p = Multiply(TMatrixx{x2 - x1, 0, 0, y1 - y2, x1, y2}, ctm_);
  }
  if (pic && pic->isform && SplitForm(index, nameoffset)) return;
  ttext* o = AddPictureObject(p);
  if (!o) return;
  o->textcommand = WidenXObject(name);
  o->bildnr = pic ? index : -2;
  if (pic) {
    o->imask = pic->imagemask;
    o->inverted = pic->invertccitt;
  }
  // A form is painted by a run of its own, which starts in this line style.
  if (pic && pic->isform && (linewidth_ != 1 || linecap_ != 0 || linejoin_ != 0 || !dash_.empty())) {
    auto style = std::make_unique<TPathPoint>();
    style->lw = linewidth_;
    style->cap = linecap_;
    style->join = linejoin_;
    style->dash = dash_;
    style->dashphase = static_cast<uint8_t>(dashphase_ & 0xFF);
    o->formlinestyle = std::move(style);
  }
  o->streampos = nameoffset;
  o->streamend = OperatorOffset() + 1;
}

bool TContentInterpreter::SplitForm(int32_t picture, int32_t nameoffset) {
  if (!options_.content || !options_.splitform || nameoffset < 0) return false;
  std::vector<uint8_t>& buf = *options_.content;
  const std::vector<uint8_t>& source = options_.running ? *options_.running : buf;
  // The run reads this buffer; anything else (a copy) cannot take the form.
  if (file_.fi != source.data() || file_.flen > static_cast<int64_t>(source.size())) return false;
  // Ranges the reading has left behind are closed.
  while (!inserted_.empty() && inserted_.back().end <= nameoffset) inserted_.pop_back();
  if (inserted_.size() >= static_cast<size_t>(limits::kMaxSplitFormDepth)) {
    limits::Tripped("MaxSplitFormDepth");
    return false;
  }
  // A form is known by its object: the page's record and the records made for forms' resources
  // may stand for the same one.
  const TBild* pic = options_.resources ? options_.resources->Picture(picture) : nullptr;
  auto same = [&](int32_t other) {
    if (other == picture) return true;
    const TBild* o = options_.resources ? options_.resources->Picture(other) : nullptr;
    return pic && o && pic->obj > 0 && o->obj == pic->obj && o->gen == pic->gen;
  };
  for (const TInsertedForm& f : inserted_)
    if (same(f.picture)) return false;

  const std::vector<uint8_t>* form = options_.splitform(picture);
  if (!form || form->empty()) return false;
  const int64_t readpos = file_.fpos;
  const int64_t oldlen = file_.flen;
  const int64_t formlen = static_cast<int64_t>(form->size());
  const int64_t newlen = nameoffset + 1 + formlen + 1 + (oldlen - readpos);
  if (readpos < nameoffset || newlen > limits::kMaxDecodedStreamBytes || newlen > INT32_MAX) return false;

  std::vector<uint8_t> joined;
  joined.reserve(static_cast<size_t>(newlen));
  joined.insert(joined.end(), source.begin(), source.begin() + nameoffset);
  joined.push_back(13);
  joined.insert(joined.end(), form->begin(), form->end());
  joined.push_back(13);
  joined.insert(joined.end(), source.begin() + readpos, source.begin() + oldlen);
  buf = std::move(joined);
  options_.running = nullptr;  // from here on the run reads the joined content

  const int64_t delta = newlen - oldlen;
  for (TInsertedForm& f : inserted_) f.end += delta;
  inserted_.push_back({picture, nameoffset + 1 + formlen + 1});
  file_.fi = buf.data();
  file_.flen = static_cast<int32_t>(newlen);
  file_.fpos = nameoffset;
  ++splits_;
  return true;
}

}  // namespace vellumor
