// The allocation-failure report of the record arrays. The application installs a handler that
// shows the text in a message box; the standalone library and the tests print it instead.
#include "core/DynaArray.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vellumor {

namespace {
std::atomic<AllocFailureHandler> g_allocFailureHandler{nullptr};
}

void SetAllocFailureHandler(AllocFailureHandler handler) { g_allocFailureHandler.store(handler); }

void ReportAllocFailure(int place, std::size_t bytes) {
  std::string text = "Error " + std::to_string(place) + " while trying to allocate " + std::to_string(bytes) +
                     " bytes of RAM. Not enough memory.";
  if (AllocFailureHandler handler = g_allocFailureHandler.load()) {
    handler(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

void DynaArrayIndexFault(uint32_t index, uint32_t count) {
  std::fprintf(stderr, "TDynaArray: index %u outside %u records\n", index, count);
  std::abort();
}

}  // namespace vellumor
