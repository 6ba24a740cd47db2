// Fuzzes the scanned-page project reader: the input is a project file. A project that is taken
// has every picture present and its masks and layers of matching sizes, and writes back to the
// same bytes apart from the areas the reader ignores.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "convert/ScannedPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vellumor::TScannedProject project;
  if (!vellumor::ReadScannedProject(std::span<const uint8_t>(data, size), project)) return 0;
  for (const vellumor::TCharObj& o : project.objects) {
    fuzzcheck::Check(o.picture().poi && o.mask().poi);
    fuzzcheck::Check(vellumor::DibWidth(o.picture()) == vellumor::DibWidth(o.mask()));
    fuzzcheck::Check(vellumor::DibHeight(o.picture()) == vellumor::DibHeight(o.mask()));
  }
  fuzzcheck::Check(project.dicol.poi && vellumor::DibWidth(project.dicol) == vellumor::DibWidth(project.dibk));
  const std::vector<uint8_t> again = vellumor::WriteScannedProject(project);
  vellumor::TScannedProject second;
  fuzzcheck::Check(vellumor::ReadScannedProject(again, second));
  fuzzcheck::Check(vellumor::WriteScannedProject(second) == again);
  return 0;
}
