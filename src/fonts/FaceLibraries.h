// Opening font programs as FreeType faces, on several threads at once.
//
// A FreeType library must not open two faces at the same time, so each thread that opens faces
// takes a library of its own from TFaceLibraries, for as long as it has a face of it open.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vellumor {

using TProgramBytes = std::shared_ptr<std::vector<uint8_t>>;

// Opens `program` as a face of `library`; the face keeps the bytes alive for as long as it
// exists. nullptr when FreeType cannot open them (or memory ran out).
FT_Face OpenProgramFace(FT_Library library, const TProgramBytes& program) noexcept;

class TFaceLibraries {
 public:
  TFaceLibraries() = default;
  TFaceLibraries(const TFaceLibraries&) = delete;
  TFaceLibraries& operator=(const TFaceLibraries&) = delete;
  ~TFaceLibraries() { Clear(); }

  // Opens `program` with a library no other thread is using, gives the face to `use` and closes
  // it again before the library goes back; false when FreeType cannot open it. May be called on
  // any thread.
  bool WithFace(const TProgramBytes& program, const std::function<void(FT_Face)>& use);
  // Releases every library with all of its faces; no thread may be opening one.
  void Clear();

 private:
  std::mutex mutex_;
  std::vector<FT_Library> all_;
  std::vector<FT_Library> idle_;
};

}  // namespace vellumor
