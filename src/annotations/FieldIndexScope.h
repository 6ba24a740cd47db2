// Parent lookups by object number for the length of one walk over the fields: the walk adds and
// removes no record, so the index stays true until the scope ends.
#pragma once

#include "document/Document.h"

namespace vellumor {

class TFieldIndexScope {
 public:
  explicit TFieldIndexScope(TDocument& form) : form_(form) { form_.StartFieldIndex(); }
  ~TFieldIndexScope() { form_.EndFieldIndex(); }
  TFieldIndexScope(const TFieldIndexScope&) = delete;
  TFieldIndexScope& operator=(const TFieldIndexScope&) = delete;

 private:
  TDocument& form_;
};

}  // namespace vellumor
