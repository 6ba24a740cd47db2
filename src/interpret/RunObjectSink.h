// A page run can hand its objects on in batches instead of keeping them in the object list: a
// command that only reads each object once (the page's content written anew) then never holds a
// page of tens of thousands of objects.
#pragma once

#include <functional>

#include "core/DynaArray.h"
#include "interpret/PageObject.h"

namespace vellumor {

class TDocument;

// Takes the objects of a batch; the run empties the list after it.
using TRunObjectSink = std::function<void(TDynaArray<ttext>& objects)>;

// The next run of a page of doc into its object list, on this thread, hands its objects to sink;
// that run takes the sink, so a run it starts (a glyph, an appearance) keeps its own. An empty
// sink withdraws one no run took.
void SetNextRunObjectSink(const TDocument& doc, TRunObjectSink sink);

// The sink set for doc, taken (none afterwards); empty when none is set.
TRunObjectSink TakeRunObjectSink(const TDocument& doc);

}  // namespace vellumor
