// Records of the document's name trees: named destinations, embedded files and document scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DynaArray.h"

namespace vellumor {

// One named destination.
struct TDestName {
  std::u16string name;  // the name token as written, delimiters included
  std::u16string dest;  // the destination text ("/D" and its tokens, one per line); empty until known
  int32_t obj = 0;      // the object the name refers to; 0 for a destination written in the tree
  int32_t gen = 0;
};

// One embedded file (list EmbeddedFiles) or document-level script (list java).
struct TNamedStream {
  std::u16string name;
  int32_t length = 0;  // /Length of the data stream
  int32_t streamobj = 0, streamgen = 0;
  int32_t datalen = 0;
  int32_t dictobj = 0, dictgen = 0;  // file specification, or the JavaScript action
  // The entry as the tree holds it: the key token, and the value when it is written in the tree
  // (tokens joined by blanks) instead of referred to; a save writes a kept entry with both.
  std::string keytoken;
  std::string directvalue;
  // Decoded data; a direct script holds UTF-16 units and a zero unit. A script is decoded at
  // opening, an embedded file only when its bytes are asked for (EmbeddedFileData).
  std::vector<uint8_t> data;
  std::vector<std::string> filters;
  int32_t datapos = -1;       // where the stream's bytes start in the file held in memory; -1 not found
  int64_t decodedsize = -1;   // bytes the decoded data has, once counted; -1 not yet
  bool added = false;
  bool deleted = false;
  bool filterspresent = false;
  bool lengthknown = false;
  bool streamknown = false;
  bool datapresent = false;
  // An embedded file of a document that encrypts only its embedded files: no data until
  // UnlockEmbeddedFile has the password.
  bool locked = false;
};

// The entries the lists "Embedded files..." and "JavaScript..." show, as indices: those whose
// stream was found, and those added.
inline std::vector<uint32_t> ListedEntries(const TDynaArray<TNamedStream>& entries) {
  std::vector<uint32_t> rows;
  for (uint32_t i = 0; i < entries.Count(); ++i)
    if (entries[i].streamknown || entries[i].added) rows.push_back(i);
  return rows;
}

// The name a list shows: a name written as a C string ends at its zero.
inline std::u16string ListedName(const TNamedStream& entry) {
  return entry.name.substr(0, entry.name.find(u'\0'));
}

// One node of the destination-tree walk.
struct TKidSearch {
  int32_t pos = 0;  // body start of the node in the file
  bool visited = false;
};

}  // namespace vellumor
