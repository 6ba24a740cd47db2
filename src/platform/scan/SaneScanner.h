// Our small layer over the scanner interface (SANE's C API): the library's life, the device
// list, one open device, its options by name, and one picture read frame by frame through
// TScanFrameReader. Failures keep the library's own text (sane_strstatus) for the message.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor::scan {

struct TScanDevice {
  std::string name, vendor, model, type;
};

// An option as the scan dialog offers it: a list of words, or a range (numbers as text).
struct TScanChoice {
  bool present = false;
  std::vector<std::string> values;  // a list; empty for a range
  double min = 0, max = 0;          // a range
  std::string current;
};

// The library from sane_init to sane_exit. One at a time in the process.
class TSaneLibrary {
 public:
  TSaneLibrary();
  ~TSaneLibrary();
  TSaneLibrary(const TSaneLibrary&) = delete;
  TSaneLibrary& operator=(const TSaneLibrary&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // The devices the library finds (local ones only: no network probing). False with Error().
  bool Devices(std::vector<TScanDevice>& out);

 private:
  bool ok_ = false;
  std::string error_;
};

class TScanner {
 public:
  TScanner() = default;
  ~TScanner();
  TScanner(const TScanner&) = delete;
  TScanner& operator=(const TScanner&) = delete;

  bool Open(const std::string& device);
  // Sets an option by its name from text: yes/no for switches, numbers, words. False with Error()
  // for an unknown or inactive option or a value the device refuses.
  bool SetOption(const std::string& name, const std::string& value);
  TScanChoice Choice(const std::string& name);
  // One picture. abort is polled between reads; when it says stop, the scan is cancelled and
  // cancelled set (no error). progress gets 0 to 100.
  dib Acquire(const std::function<bool()>& abort, const std::function<void(int)>& progress, bool& cancelled);
  const std::string& Error() const { return error_; }

 private:
  int OptionIndex(const std::string& name);
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace vellumor::scan
