// A FreeType face opened from a font file read into memory, as the program opens embedded
// programs.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/FontFiles.h"
#include "support/TestSupport.h"

namespace testsupport {

class MemoryFace {
 public:
  // `withoutGlyphNames` renames the TrueType 'post' table, so the face has no glyph names.
  explicit MemoryFace(const std::filesystem::path& file, bool withoutGlyphNames = false) {
    FT_Init_FreeType(&library_);
    bytes_ = ReadBytes(file);
    if (withoutGlyphNames && bytes_.size() > 12) {
      const std::size_t tables = bytes_[4] << 8 | bytes_[5];
      for (std::size_t t = 0; t < tables && 12 + 16 * t + 4 <= bytes_.size(); ++t) {
        uint8_t* tag = bytes_.data() + 12 + 16 * t;
        if (std::memcmp(tag, "post", 4) == 0) tag[0] = 'x';
      }
    }
    if (bytes_.empty() ||
        FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0)
      face_ = nullptr;
  }
  ~MemoryFace() { FT_Done_FreeType(library_); }
  MemoryFace(const MemoryFace&) = delete;
  MemoryFace& operator=(const MemoryFace&) = delete;

  FT_Face face() const { return face_; }
  explicit operator bool() const { return face_ != nullptr; }

  // Selects the first charmap with these identifiers; false when the face has none.
  bool SelectCharmap(int platform, int encoding) const {
    for (int n = 0; n < face_->num_charmaps; ++n) {
      if (face_->charmaps[n]->platform_id == platform && face_->charmaps[n]->encoding_id == encoding)
        return FT_Set_Charmap(face_, face_->charmaps[n]) == 0;
    }
    return false;
  }

  FT_UInt ByName(const char* name) const { return FT_Get_Name_Index(face_, const_cast<FT_String*>(name)); }
  // Glyph of a Unicode character through the face's Windows Unicode charmap.
  FT_UInt ByUnicode(FT_ULong unicode) const {
    FT_CharMap kept = face_->charmap;
    SelectCharmap(3, 1);
    const FT_UInt index = FT_Get_Char_Index(face_, unicode);
    if (kept) FT_Set_Charmap(face_, kept);
    return index;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<uint8_t> bytes_;
};

}  // namespace testsupport
