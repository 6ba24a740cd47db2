// The texts of an annotation record, for the code that treats them all alike (copying a record,
// fitting what was read).
#pragma once

#include <array>
#include <string>

#include "annotations/Comment.h"

namespace vellumor {

inline constexpr std::array<std::u16string TComment::*, 4> kCommentStrings{&TComment::text, &TComment::caption,
                                                                           &TComment::dest, &TComment::action};

inline constexpr std::array<TEntryText TComment::*, 21> kCommentEntryTexts{
    &TComment::border,    &TComment::aactions,    &TComment::cscript,      &TComment::kscript, &TComment::fscript,
    &TComment::bes,       &TComment::le,          &TComment::it,           &TComment::paction, &TComment::dastring,
    &TComment::drstring,  &TComment::appear,      &TComment::appearstate,  &TComment::checkedstate,
    &TComment::ca,        &TComment::dirwokids,   &TComment::dirrest,      &TComment::formtype,
    &TComment::subtype,   &TComment::style,       &TComment::ventry};

// Copies every text of a record, the plain and the entry texts.
inline void CopyCommentTexts(const TComment& from, TComment& to) {
  for (auto member : kCommentStrings) to.*member = from.*member;
  for (auto member : kCommentEntryTexts) to.*member = from.*member;
}

}  // namespace vellumor
