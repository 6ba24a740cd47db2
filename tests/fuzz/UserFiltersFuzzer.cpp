// Fuzzes the reader of the user's filter file: the count never passes the records the bytes
// hold, names stay within their units, and what was read is written and read back unchanged.
#include <vector>

#include "FuzzCheck.h"
#include "bitmapeditor/UserFilterFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  const auto filters = ParseUserFilters({data, size});
  if (!filters) return 0;
  fuzzcheck::Check(size >= 8 || filters->empty());
  fuzzcheck::Check(size < 8 || filters->size() <= (size - 8) / kUserFilterRecord);
  for (const filtertype& f : *filters)
    fuzzcheck::Check(f.name.size() <= kUserFilterNameUnits && f.describtion.size() <= kUserFilterNameUnits);
  const std::vector<uint8_t> bytes = SerializeUserFilters(*filters);
  fuzzcheck::Check(bytes.size() == 8 + filters->size() * kUserFilterRecord);
  const auto again = ParseUserFilters(bytes);
  fuzzcheck::Check(again && again->size() == filters->size());
  for (size_t i = 0; i < filters->size(); ++i) {
    const filtertype &a = (*filters)[i], &b = (*again)[i];
    fuzzcheck::Check(a.fxdiv == b.fxdiv && a.fxbias == b.fxbias && a.fxmatrix == b.fxmatrix && a.name == b.name &&
                     a.describtion == b.describtion);
  }
  return 0;
}
