// Options are found by name on every call: a device may change its option list when one option
// changes (a mode switch adds or removes depth choices), so indices are not kept.
#include "platform/scan/SaneScanner.h"

#include <sane/sane.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Limits.h"
#include "platform/scan/ScanFrames.h"

namespace vellumor::scan {

namespace {

// Drives a scanner through SANE: the library is started, a device opened by name, its options read
// or set as text, and a picture acquired. TSaneLibrary must outlive each TScanner, because
// sane_exit ends the handles that are still open. Acquire passes the raw bytes of each frame to a
// TScanFrameReader, which checks them and builds the bitmap. Failures leave their text in error_,
// which later successes do not clear, so it means something only after a call has failed.
std::string StatusText(SANE_Status status) {
  const char* text = sane_strstatus(status);
  return text ? text : "unknown error";
}

std::string Text(SANE_String_Const s) { return s ? s : ""; }

// The whole text must be a finite number: "300" passes, "300dpi" fails because the parse stops
// before the end. from_chars ignores the locale, so the decimal sign is a point everywhere.
bool ParseNumber(const std::string& text, double& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Gives the shortest text that reads back as the same double, so a value offered by Choice can go
// through ParseNumber unchanged.
std::string NumberText(double v) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

}  // namespace

TSaneLibrary::TSaneLibrary() {
  SANE_Int version = 0;
  const SANE_Status status = sane_init(&version, nullptr);
  ok_ = status == SANE_STATUS_GOOD;
  if (!ok_) error_ = StatusText(status);
}

TSaneLibrary::~TSaneLibrary() {
  // sane_exit pairs with a successful sane_init only.
  if (ok_) sane_exit();
}

bool TSaneLibrary::Devices(std::vector<TScanDevice>& out) {
  out.clear();
  if (!ok_) return false;
  const SANE_Device** list = nullptr;
  const SANE_Status status = sane_get_devices(&list, SANE_TRUE);
  if (status != SANE_STATUS_GOOD) {
    error_ = StatusText(status);
    return false;
  }
  // The list belongs to the library and lasts until the next sane_get_devices or sane_exit, so its
  // texts are copied. A null pointer ends it; the bound stops a list without that end.
  for (size_t i = 0; list && list[i] && i < 10000; ++i)
    out.push_back({Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
  return true;
}

TScanner::~TScanner() {
  if (handle_) sane_close(static_cast<SANE_Handle>(handle_));
}

bool TScanner::Open(const std::string& device) {
  SANE_Handle h = nullptr;
  const SANE_Status status = sane_open(device.c_str(), &h);
  if (status != SANE_STATUS_GOOD || !h) {
    error_ = StatusText(status);
    return false;
  }
  // Stored only on success. While it is null, SetOption and Acquire fail with an error and Choice
  // returns an absent option.
  handle_ = h;
  return true;
}

int TScanner::OptionIndex(const std::string& name) {
  if (!handle_) return -1;
  SANE_Int count = 0;
  auto* h = static_cast<SANE_Handle>(handle_);
  // Option 0 holds the number of options, itself included, so the search runs from 1 to count - 1.
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (SANE_Int i = 1; i < count && i < 100000; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (d && d->name && name == d->name) return i;
  }
  return -1;
}

// Looks the option up, checks that it can be set now, then converts the text by the option's type.
// True means the device accepted the value; SANE lets a device round it to one it supports.
bool TScanner::SetOption(const std::string& name, const std::string& value) {
  const int i = OptionIndex(name);
  auto* h = static_cast<SANE_Handle>(handle_);
  const SANE_Option_Descriptor* d = i > 0 ? sane_get_option_descriptor(h, i) : nullptr;
  if (!d) {
    error_ = "the scanner has no option " + name;
    return false;
  }
  if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) {
    error_ = "the option " + name + " cannot be set now";
    return false;
  }
  SANE_Status status = SANE_STATUS_INVAL;
  SANE_Int info = 0;
  switch (d->type) {
    case SANE_TYPE_BOOL:
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
      // The device reads d->size bytes from the address it is given, and a single word is all that
      // is passed here.
      if (d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
        error_ = "the option " + name + " takes a list of values";
        return false;
      }
      SANE_Word word = 0;
      if (d->type == SANE_TYPE_BOOL) {
        if (value == "yes" || value == "true" || value == "1") word = SANE_TRUE;
        else if (value == "no" || value == "false" || value == "0") word = SANE_FALSE;
        else {
          error_ = "the option " + name + " takes yes or no";
          return false;
        }
      } else {
        double v = 0;
        // A fixed-point word has 16 bits after the point, so 32767 becomes 2147418112, still
        // inside 32 bits. Whole-number options share the limit.
        if (!ParseNumber(value, v) || std::fabs(v) > 32767) {
          error_ = "the option " + name + " takes a number";
          return false;
        }
        word = d->type == SANE_TYPE_INT ? static_cast<SANE_Word>(std::lround(v)) : SANE_FIX(v);
      }
      status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &word, &info);
      break;
    }
    case SANE_TYPE_STRING: {
      // The size counts the closing zero: an option of size 8 takes at most 7 characters. The
      // buffer has the full size, zero-filled, since the device may read or write all of it.
      if (d->size < 1 || value.size() >= static_cast<size_t>(d->size)) {
        error_ = "the value of " + name + " is too long";
        return false;
      }
      std::vector<char> text(static_cast<size_t>(d->size), '\0');
      std::memcpy(text.data(), value.data(), value.size());
      status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, text.data(), &info);
      break;
    }
    case SANE_TYPE_BUTTON:
      // A button has no value; setting it triggers its action.
      status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, nullptr, &info);
      break;
    default:
      error_ = "the option " + name + " cannot be set";
      return false;
  }
  if (status != SANE_STATUS_GOOD) {
    error_ = name + ": " + StatusText(status);
    return false;
  }
  return true;
}

// Returns a choice with present false unless the option can be set now and is a word list, a
// number list or a number range. If only reading the current value fails, the choice is still
// present, with current empty.
TScanChoice TScanner::Choice(const std::string& name) {
  TScanChoice c;
  const int i = OptionIndex(name);
  auto* h = static_cast<SANE_Handle>(handle_);
  const SANE_Option_Descriptor* d = i > 0 ? sane_get_option_descriptor(h, i) : nullptr;
  if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return c;
  const bool fixed = d->type == SANE_TYPE_FIXED;
  auto number = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : static_cast<double>(w); };
  if (d->type == SANE_TYPE_STRING) {
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || d->size < 1) return c;
    for (size_t k = 0; d->constraint.string_list[k] && k < 1000; ++k) c.values.emplace_back(d->constraint.string_list[k]);
    // One byte more than the option's size keeps the text terminated even if the device fills it
    // all.
    std::vector<char> text(static_cast<size_t>(d->size) + 1, '\0');
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD) c.current = text.data();
  } else if ((d->type == SANE_TYPE_INT || fixed) && d->size == static_cast<SANE_Int>(sizeof(SANE_Word))) {
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
      c.min = number(d->constraint.range->min);
      c.max = number(d->constraint.range->max);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
      // The first word of a word list is the count; the values follow from index 1.
      const SANE_Word n = d->constraint.word_list[0];
      for (SANE_Word k = 1; k <= n && k <= 1000; ++k) c.values.push_back(NumberText(number(d->constraint.word_list[k])));
    } else {
      return c;
    }
    SANE_Word w = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) == SANE_STATUS_GOOD) c.current = NumberText(number(w));
  } else {
    return c;
  }
  c.present = true;
  return c;
}

// Each frame runs through sane_start, sane_get_parameters, reads until end of file, and EndFrame,
// until a frame is marked as the last. Every way out after a start calls sane_cancel, so the
// device is ready for another scan.
dib TScanner::Acquire(const std::function<bool()>& abort, const std::function<void(int)>& progress, bool& cancelled) {
  cancelled = false;
  auto* h = static_cast<SANE_Handle>(handle_);
  if (!h) {
    error_ = "no scanner is open";
    return {};
  }
  TScanFrameReader reader(limits::kMaxSurfacePixels);
  std::vector<uint8_t> buffer(size_t{1} << 16);
  // Cancelling is told apart from failure here: it sets the flag and leaves error_ alone, whether
  // the caller or the device stopped the scan.
  const auto stop = [&](SANE_Status status) {
    sane_cancel(h);
    if (status == SANE_STATUS_CANCELLED) cancelled = true;
    else error_ = StatusText(status);
    return dib{};
  };
  for (bool last = false; !last;) {
    SANE_Status status = sane_start(h);
    if (status != SANE_STATUS_GOOD) return stop(status);
    SANE_Parameters p{};
    // The parameters are exact only after sane_start; before it they are an estimate.
    status = sane_get_parameters(h, &p);
    if (status != SANE_STATUS_GOOD) return stop(status);
    const TScanParameters frame{static_cast<int32_t>(p.format), p.last_frame != 0, p.bytes_per_line,
                                p.pixels_per_line, p.lines, p.depth};
    if (!reader.BeginFrame(frame)) {
      sane_cancel(h);
      error_ = "the scanner sent a picture that cannot be read: " + reader.Error();
      return {};
    }
    // Zero when the length is unknown, and then no progress is reported. The percentage is per
    // frame, so a three-pass scan runs up to 100 three times.
    const int64_t total = p.lines > 0 ? int64_t{p.bytes_per_line} * p.lines : 0;
    int64_t got = 0;
    for (;;) {
      SANE_Int len = 0;
      status = sane_read(h, buffer.data(), static_cast<SANE_Int>(buffer.size()), &len);
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) return stop(status);
      // Checked before the span is made, as a negative length would turn into a huge size.
      if (len < 0 || static_cast<size_t>(len) > buffer.size()) {
        sane_cancel(h);
        error_ = "the scanner returned a wrong length";
        return {};
      }
      if (!reader.Add(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(len)))) {
        sane_cancel(h);
        error_ = "the scanner sent a picture that cannot be read: " + reader.Error();
        return {};
      }
      got += len;
      if (abort && abort()) return stop(SANE_STATUS_CANCELLED);
      if (progress && total > 0) progress(static_cast<int>(std::min<int64_t>(100, got * 100 / total)));
    }
    if (!reader.EndFrame()) {
      sane_cancel(h);
      error_ = "the scanner sent a picture that cannot be read: " + reader.Error();
      return {};
    }
    last = p.last_frame != 0;
  }
  // Ends the scan the last frame belonged to, as the interface asks of a front end.
  sane_cancel(h);
  dib picture = reader.TakePicture();
  if (!picture.poi) error_ = "not enough memory for the scanned picture";
  return picture;
}

}  // namespace vellumor::scan
