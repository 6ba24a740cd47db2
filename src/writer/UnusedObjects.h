// Removing unused resources and objects from a saved document: the resource names the pages
// use, the walk of the object graph from the trailer, and the two commands built on them.
// Qt-free; the window passes its status panel, Escape and save choices as hooks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vellumor {

class TDocument;
class TRewritePass;

struct TCleanupHooks {
  // Status of the scans and the walk ("Page 3", "Number of objects:120"); empty clears.
  std::function<void(const std::u16string&)> status;
  // Escape: polled with the status, at most every 20 ms. Without it the document's AbortRequested.
  std::function<bool()> stopped;
  // The save of the result; 1 when written. Without it the document's SaveDocumentTo.
  std::function<int32_t(const std::filesystem::path&)> save;
};

// Adds every name the content uses to the set: every name operand, whatever its operator
// (marked-content properties included), as ActivateRessourcenForSaveing sees them.
void CollectUsedResourceNames(const uint8_t* s, int32_t len, std::unordered_set<std::string>& names);

// The names every live page uses, with those of forms, tiling patterns, Type3 glyphs and
// appearance streams that draw with a page's own resources. A page whose content, or such a
// stream, cannot be read keeps every name of its resources. False when stopped.
bool CollectPagesResourceNames(TDocument& d, std::unordered_set<std::string>& names, const TCleanupHooks& hooks);

// Marks (by object number) every object reached from the trailer, the catalog and Info the
// document opened with, and the entries of the pages the writer writes anew. False when
// stopped, or (with a message) when a source page object was not reached: the save would lose it.
bool MarkReachedObjects(TDocument& d, std::vector<bool>& reached, const TCleanupHooks& hooks);

// The walk of RemoveUnusedObjectsTo: MarkReachedObjects, its result handed to the next save as
// the objects it keeps (d.parsed). False as MarkReachedObjects.
bool MarkObjectsToKeep(TDocument& d, const TCleanupHooks& hooks);

// Takes out of the pass's store every object that nothing reached from the trailer names, as
// the store will be written. lengthsdirect: the write gives every stream its /Length as a
// number, so an object that only gave a stream its length goes. The number of objects taken
// out below sourcecount (the save's own objects written for nothing are no removal to report).
int32_t DropUnreachedRows(TRewritePass& pass, bool lengthsdirect, int32_t sourcecount);

// Saves to target without the objects nothing refers to and reopens the result: 1 when done
// (d.removedobjects holds the count). 0 when stopped or failed: the document is as it was.
int32_t RemoveUnusedObjectsTo(TDocument& d, const std::filesystem::path& target, const TCleanupHooks& hooks = {});

// First a save into a temporary copy that keeps only the resource names the pages use, read
// back, then RemoveUnusedObjectsTo. When a later step fails the document is that copy under
// its own name, marked modified.
int32_t ReduceFileSizeTo(TDocument& d, const std::filesystem::path& target, const TCleanupHooks& hooks = {});

// What the resource names of page p (from 0) stand for, with its boxes and rotation: two pages
// with equal content show the same when these are equal too.
std::string PageResourceIdentity(TDocument& d, uint32_t p);

}  // namespace vellumor
