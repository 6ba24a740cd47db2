/*
 * Lends FreeType libraries to threads and opens font programs in them. WithFace takes an idle
 * library, or creates one, under the mutex, then opens and uses the face with the mutex released,
 * so several threads can work at once. A guard object closes the face and puts the library back on
 * the idle list. A face reads its program from the caller's buffer, so it carries its own shared
 * reference to the bytes until FreeType destroys it.
 */
#include "fonts/FaceLibraries.h"

#include <new>

namespace vellumor {
namespace {

// Releases the program reference a face holds when FreeType destroys the face.
void ReleaseFaceProgram(void* object) {
  auto* face = static_cast<FT_Face>(object);
  delete static_cast<TProgramBytes*>(face->generic.data);
  face->generic.data = nullptr;
}

}  // namespace

FT_Face OpenProgramFace(FT_Library library, const TProgramBytes& program) noexcept {
  if (!library || !program || program->empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, program->data(), static_cast<FT_Long>(program->size()), 0, &face) != 0)
    return nullptr;
  auto* keep = new (std::nothrow) TProgramBytes(program);
  if (!keep) {
    // The finalizer is not installed yet, so closing the face here has no reference to release.
    FT_Done_Face(face);
    return nullptr;
  }
  face->generic.data = keep;
  face->generic.finalizer = ReleaseFaceProgram;
  return face;
}

bool TFaceLibraries::WithFace(const TProgramBytes& program, const std::function<void(FT_Face)>& use) {
  FT_Library library = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      library = idle_.back();
      idle_.pop_back();
    } else {
      try {
        // Room first, so that keeping and giving back the new library cannot fail.
        all_.reserve(all_.size() + 1);
        idle_.reserve(all_.size() + 1);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (FT_Init_FreeType(&library) != 0) return false;
      all_.push_back(library);
    }
  }
  struct TGiveBack {
    TFaceLibraries& owner;
    FT_Library library;
    FT_Face face = nullptr;
    // Runs after a failed open and when use throws too, so the library is not lost.
    ~TGiveBack() {
      if (face) FT_Done_Face(face);
      const std::lock_guard<std::mutex> lock(owner.mutex_);
      owner.idle_.push_back(library);
    }
  } giveback{*this, library};
  giveback.face = OpenProgramFace(library, program);
  if (!giveback.face) return false;
  use(giveback.face);
  return true;
}

void TFaceLibraries::Clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (FT_Library library : all_) FT_Done_FreeType(library);
  all_.clear();
  idle_.clear();
}

}  // namespace vellumor
