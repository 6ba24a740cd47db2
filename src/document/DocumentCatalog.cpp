// The document catalog: where the page tree, name trees, interactive form and outline live, the
// offsets at which the writer inserts or replaces catalog entries, and the optional-content
// configuration, which is the one structure read here in full.
//
// The first occurrence of a key wins; a value of a form a rule does not expect is ignored.
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "document/DictValues.h"
#include "document/TokenText.h"

namespace vellumor {

namespace {

// Tokens of one dictionary entry, key first.
using Tokens = std::vector<std::string>;

}  // namespace

void TDocument::ReadCatalog() {
  ClearDirs();
  ReadDictToDirs();
  if (er) {
    er = false;
    ClearDirs();
    ReadDictToDirs();
  }

  for (uint32_t k = 0; k < dirs->Count(); ++k) {
    const TDirEntry& e = (*dirs)[k];
    const Tokens& t = e.tokens;
    const size_t n = t.size();
    if (n == 0) continue;
    const std::string& key = t[0];
    int32_t a = 0, b = 0;
    // Looks object (t1, t2) up and hands back its body start; the cursor stays where it was.
    auto bodyOf = [&](int32_t& body) { return ReferenceNumbers(t, a, b) && ResolveDictPosition(*this, e, body); };
    // A reference gives the object the writer replaces; a direct dictionary the position it
    // overwrites.
    auto objectOrOverwrite = [&](int32_t& obj, int32_t& gen, bool& setted, int32_t& overwritepos,
                                 bool& overwritesetted) {
      if (t[3] == "R") {
        if (ParseInteger(t[1], a) && ParseInteger(t[2], b)) {
          obj = a;
          gen = b;
          setted = true;
        }
      } else if (t[1] == "<<") {
        overwritepos = e.keypos + 1;
        overwritesetted = true;
      }
    };

    if (key == "/Pages" && n > 3 && t[3] == "R" && !pagessetted) {
      pagemodeinsertpos = acroforminsertpos = Namesinsertpos = metadatainsertpos = outlinesinsertpos = e.keypos;
      if (ParseInteger(t[1], a) && ParseInteger(t[2], b)) {
        pagesobj = a;
        pagesgen = b;
        pagessetted = true;
      }
    } else if (key == "/PageMode" && n > 1 && !pagemodesetted) {
      pagemodesetted = true;
      pagemodeoverwritepos = e.keypos;
      pagemodeoverwritelen = e.endpos - e.keypos;
      pagemode = t[1];
      oldpagemode = pagemode;
    } else if (key == "/Perms" && n > 3 && !permsoverwritepossetted) {
      permsoverwritepos = e.keypos + 1;
      permsoverwritepossetted = true;
    } else if (key == "/Metadata" && n > 3 && !metadatasetted) {
      objectOrOverwrite(metadataobj, metadatagen, metadatasetted, metaoverwritepos, metaoverwritepossetted);
    } else if (key == "/AcroForm" && n > 3 && !acroformsetted) {
      objectOrOverwrite(acroformobj, acroformgen, acroformsetted, acroformoverwritepos, acroformoverwritepossetted);
    } else if (key == "/Outlines" && n > 3 && t[3] == "R" && !outsetted) {
      if (ParseInteger(t[1], a)) {
        outobj = a;
        if (outobj != 0 && ParseInteger(t[2], b)) {
          outgen = b;
          outsetted = true;
        }
      }
    } else if (key == "/Names" && n > 3 && !namessetted) {
      int32_t body = 0;
      if (t[3] == "R" && bodyOf(body)) {
        namesobj = a;
        namesgen = b;
        namessettedpos = body;
        namesoverwritepossetted = false;
        namessetted = true;
      } else if (t[1] == "<<") {
        namessettedpos = e.keypos + 1;
        namessetted = true;
        namesoverwritepossetted = true;
      }
    } else if (key == "/OCProperties" && n >= 4 && !OCPropertiessetted) {
      int32_t body = 0;
      if (t[3] == "R" && bodyOf(body)) {
        OCPropertiespos = body;
        OCPropertiessetted = true;
      } else if (t[1] == "<<") {
        OCPropertiespos = e.keypos + 1;
        OCPropertiessetted = true;
      }
    }
  }
  ClearDirs();

  if (namessetted) {
    ForEachDictEntry(*this, namessettedpos, [&](const TDirEntry& e) {
      const Tokens& t = e.tokens;
      const size_t n = t.size();
      if (n == 0) return;
      const std::string& key = t[0];
      // A tree root given by reference (body start of the object) or directly (key + 1).
      auto locate = [&](int32_t& pos, bool& setted, int32_t* obj, int32_t* gen, bool* knowobj) {
        int32_t a = 0, b = 0, body = 0;
        if (ReferenceNumbers(t, a, b) && ResolveDictPosition(*this, e, body)) {
          pos = body;
          setted = true;
          if (obj) *obj = a;
          if (gen) *gen = b;
          if (knowobj) *knowobj = true;
          return;
        }
        if (n > 1 && t[1] == "<<") {
          pos = e.keypos + 1;
          setted = true;
          if (knowobj) *knowobj = false;
        }
      };
      if (key == "/Dests" && !destsetted)
        locate(destsettedpos, destsetted, nullptr, nullptr, nullptr);
      else if (key == "/JavaScript" && !javasetted)
        locate(javasettedpos, javasetted, &javasettedobj, &javasettedgen, &javasettedknowobj);
      else if (key == "/EmbeddedFiles" && !embsetted)
        locate(embsettedpos, embsetted, &embsettedobj, &embsettedgen, &embsettedknowobj);
      if (key != "/JavaScript" && key != "/EmbeddedFiles") {
        for (const std::string& token : t) {
          if (!namesdircont.empty()) namesdircont += ' ';
          namesdircont += token;
        }
      }
    });
    ClearDirs();
  }

  if (!OCPropertiessetted) return;

  // /OCGs (a direct array) and where the default configuration lies.
  // The group references of an array entry; the array may stand in an object of its own.
  auto readTriples = [this](const Tokens& t, TDynaArray<TOCGroup>& list) {
    auto add = [&](int32_t obj, int32_t gen) {
      if (TOCGroup* g = list.Add()) {
        g->obj = obj;
        g->gen = gen;
      }
    };
    int32_t obj = 0, gen = 0;
    if (ReferenceNumbers(t, obj, gen)) {
      const int32_t saved = fpos;
      if (findobjstart(obj, gen) && ReadToken() == "[")
        ReadReferenceArray(*this, [&](const std::string& o, const std::string& g) {
          int32_t a = 0, b = 0;
          if (ParseInteger(o, a) && ParseInteger(g, b)) add(a, b);
        });
      fpos = saved;
      return;
    }
    const size_t n = t.size();
    for (size_t i = 2; i + 3 <= n; i += 3) {
      if (t[i + 2] != "R") continue;
      int32_t v = 0, w = 0;
      ParseInteger(t[i], v);
      ParseInteger(t[i + 1], w);
      add(v, w);
    }
  };
  ForEachDictEntry(*this, OCPropertiespos, [&](const TDirEntry& e) {
    const Tokens& t = e.tokens;
    const size_t n = t.size();
    if (n == 0) return;
    if (t[0] == "/OCGs" && ((n > 5 && t[1] == "[") || IsReference(t))) {
      readTriples(t, ocgs);
    } else if (t[0] == "/D") {
      int32_t a = 0, b = 0;
      bool found = false;
      if (n > 3 && t[3] == "R" && ParseInteger(t[1], a) && ParseInteger(t[2], b)) {
        const int32_t saved = fpos;
        found = findobjstart(a, b);
        if (found) OCDproppos = fpos;
        fpos = saved;
      }
      if (!found) OCDproppos = e.valuepos;
      OCDpropsetted = true;
    }
  });
  ClearDirs();

  // The groups' names.
  for (uint32_t g = 0; g < ocgs.Count(); ++g) {
    if (!findobjstart(ocgs[g].obj, ocgs[g].gen)) continue;
    ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
      const Tokens& t = e.tokens;
      if (t.size() >= 2 && t[0] == "/Name") ocgs[g].name = InterPretString(BytesToUnits(t[1]));
    });
    ClearDirs();
  }

  if (OCDpropsetted) {
    ForEachDictEntry(*this, OCDproppos, [&](const TDirEntry& e) {
      const Tokens& t = e.tokens;
      const size_t n = t.size();
      if (n < 2) return;
      const std::string& key = t[0];
      if (key == "/Name") {
        ocddir.name = InterPretString(BytesToUnits(t[1]));
      } else if (key == "/Creator") {
        ocddir.creator = InterPretString(BytesToUnits(t[1]));
      } else if (key == "/BaseState") {
        if (t[1] == "/ON")
          ocddir.basestate = 0;
        else if (t[1] == "/OFF")
          ocddir.basestate = 1;
        else if (t[1] == "/Unchanged")
          ocddir.basestate = 2;
      } else if (key == "/ListMode") {
        if (t[1] == "/AllPages")
          ocddir.listmode = 0;
        else if (t[1] == "/VisiblePages")
          ocddir.listmode = 1;
      } else if (key == "/ON" && ((n > 5 && t[1] == "[") || IsReference(t))) {
        readTriples(t, ocddir.son);
      } else if (key == "/OFF" && ((n > 5 && t[1] == "[") || IsReference(t))) {
        readTriples(t, ocddir.soff);
      } else if (key == "/Order" && n >= 3 && t[1] == "[") {
        // The tokens between the outer brackets, with a stack of open arrays. Arrays nested
        // deeper than the limit get no node of their own; their brackets are only counted.
        std::vector<Torder*> stack{&ocddir.order};
        int32_t ignored = 0;
        size_t i = 2;
        while (i + 2 <= n) {
          const std::string& tok = t[i];
          Torder* top = stack.back();
          if (tok == "[") {
            if (static_cast<int32_t>(stack.size()) >= limits::kMaxNestingDepth) {
              limits::Tripped("MaxNestingDepth");
              ++ignored;
            } else if (TOrderElement* el = top->elements.Add()) {
              el->kind = 1;
              el->sub = std::make_unique<Torder>(&aelement);
              stack.push_back(el->sub.get());
            }
            ++i;
          } else if (tok == "]") {
            if (ignored > 0)
              --ignored;
            else if (stack.size() > 1)
              stack.pop_back();
            ++i;
          } else if (tok[0] == '(' || tok[0] == '<') {
            top->name = InterPretString(BytesToUnits(tok));
            ++i;
          } else {
            if (TOrderElement* el = top->elements.Add()) {
              int32_t v = 0;
              if (ParseInteger(tok, v)) el->obj = v;
              if (i + 1 < n && ParseInteger(t[i + 1], v)) el->gen = v;
            }
            i += 3;
          }
        }
      }
    });
    ClearDirs();
  }

  // Visibility: the base state, then /ON, then /OFF, each entry setting the first group with
  // its number (found through an index, so long lists cost no more than their length).
  if (ocddir.basestate != 2)
    for (uint32_t g = 0; g < ocgs.Count(); ++g) ocgs[g].visible = ocddir.basestate == 0;
  std::unordered_map<uint64_t, uint32_t> first;
  auto key = [](int32_t obj, int32_t gen) { return uint64_t{uint32_t(obj)} << 32 | uint32_t(gen); };
  for (uint32_t g = ocgs.Count(); g-- > 0;) first[key(ocgs[g].obj, ocgs[g].gen)] = g;
  auto apply = [&](const TDynaArray<TOCGroup>& list, bool vis) {
    for (uint32_t i = 0; i < list.Count(); ++i) {
      auto it = first.find(key(list[i].obj, list[i].gen));
      if (it != first.end()) ocgs[it->second].visible = vis;
    }
  };
  apply(ocddir.son, true);
  apply(ocddir.soff, false);
}

void TDocument::setocgvisible(int32_t tobj, int32_t tgen, bool vis) {
  ocgs.First();
  while (ocgs.WhileNext()) {
    if (aocgs->obj == tobj && aocgs->gen == tgen) {
      aocgs->visible = vis;
      return;
    }
  }
}

bool TDocument::getocgvisible(int32_t tobj, int32_t tgen) {
  for (uint32_t g = 0; g < ocgs.Count(); ++g)
    if (ocgs[g].obj == tobj && ocgs[g].gen == tgen) return ocgs[g].visible;
  return true;
}

}  // namespace vellumor
