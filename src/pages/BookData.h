// The record behind one node of the bookmark tree: where the bookmark leads.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor {

// The entry texts kept from the file (key first, one token per line), or, with gotopage, a page
// and a point set on the bookmark tab (y measured downwards from the top of the visible box).
struct TBookData {
  std::u16string a;     // the action
  std::u16string dest;  // the destination
  std::u16string se;    // the structure element
  bool gotopage = false;
  int32_t pagenr = 0;
  float xp = 0;
  float yp = 0;
};

}  // namespace vellumor
