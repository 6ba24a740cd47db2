/*
 * Feeds a memory buffer to QSaveFile, and only a successful commit replaces the target.
 */
#include "app/ReplaceFile.h"

#include <QSaveFile>
#include <algorithm>

namespace vellumor {

bool WriteFileReplacing(const QString& path, const uint8_t* data, size_t size) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  size_t done = 0;
  while (done < size) {
    // Offers at most 1 GiB (2^30 bytes) per call; a short write just advances done.
    const qint64 wrote = file.write(reinterpret_cast<const char*>(data) + done,
                                    static_cast<qint64>(std::min<size_t>(size - done, size_t{1} << 30)));
    if (wrote <= 0) {
      file.cancelWriting();
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return file.commit();
}

}  // namespace vellumor
