// What the combined catalog keeps of its inputs: the interactive forms (fields in list order, a
// clashing field name renamed as qpdf renames it, the default resources merged), the named
// destinations (the /Dests dictionary and the name tree; a clashing name is renamed and the
// input's uses of it follow), the embedded files and document scripts (clashes renamed, keys
// sorted), the page labels of every input on its own pages, and the first input's viewer
// settings. Everything is collected while its input is loaded, with its references renumbered,
// and taken over once the input's objects are written.
#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>

#include "core/Limits.h"
#include "document/OutlineReader.h"
#include "pages/CombinerState.h"

namespace vellumor::combiner {

namespace {

// The bytes of the suffix " +n" in the encoding of a string key: UTF-16BE after a byte-order
// mark, single bytes otherwise.
std::string SuffixBytes(const std::string& key, int32_t n) {
  const std::string plain = "+" + std::to_string(n);
  if (key.size() < 2 || static_cast<uint8_t>(key[0]) != 0xFE || static_cast<uint8_t>(key[1]) != 0xFF) return plain;
  std::string wide;
  for (char c : plain) {
    wide += '\0';
    wide += c;
  }
  return wide;
}

// The first "key+n" (n from 1) that neither taken nor also holds.
template <typename A, typename B>
std::string FreeName(const std::string& key, const A& taken, const B& also, bool name) {
  for (int32_t n = 1;; ++n) {
    const std::string candidate = key + (name ? "+" + std::to_string(n) : SuffixBytes(key, n));
    if (!taken.count(candidate) && !also.count(candidate)) return candidate;
  }
}

}  // namespace

void TCombiner::CollectCatalogParts(TInputFile& in, const std::vector<TKeyTokens>& catalog, TInputParts& parts) {
  for (const TKeyTokens& e : catalog) {
    if (e.key == "/AcroForm") {
      CollectForm(in, e.value, parts);
    } else if (e.key == "/Names") {
      for (const TKeyTokens& tree : in.DictionaryOf(e.value)) {
        if (tree.key == "/Dests")
          CollectNameTree(in, tree.value, parts.deststree, false);
        else if (tree.key == "/EmbeddedFiles")
          CollectNameTree(in, tree.value, parts.embedded, false);
        else if (tree.key == "/JavaScript")
          CollectNameTree(in, tree.value, parts.javascript, false);
      }
    } else if (e.key == "/Dests") {
      std::set<std::string> seen;
      for (const TKeyTokens& d : in.DictionaryOf(e.value))
        if (seen.insert(d.key).second) parts.destsdict.push_back({d.key, JoinTokens(Renumbered(d.value))});
    } else if (e.key == "/PageLabels") {
      parts.haspagelabels = true;
      std::vector<TNamedValue> labels;
      CollectNameTree(in, e.value, labels, true);
      for (TNamedValue& l : labels) {
        int32_t index = 0;
        // A range that begins beyond the input's last page labels nothing.
        if (TPdfFile::ParseInteger(l.key, index) && index >= 0 && index < parts.pages)
          parts.pagelabels.emplace_back(index, std::move(l.value));
      }
      std::stable_sort(parts.pagelabels.begin(), parts.pagelabels.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    } else if (e.key == "/PageMode" || e.key == "/PageLayout" || e.key == "/ViewerPreferences" ||
               e.key == "/OpenAction" || e.key == "/Lang") {
      parts.viewer.push_back({e.key, Renumbered(e.value)});
    }
  }
}

void TCombiner::CollectNameTree(TInputFile& in, const std::vector<std::string>& value, std::vector<TNamedValue>& out,
                                bool numbers) {
  // Nodes in tree order, each read once, at most kMaxNestingDepth levels deep.
  struct TNode {
    std::vector<TKeyTokens> dict;
    int32_t depth = 0;
  };
  std::set<int32_t> seen;
  int32_t obj = 0, gen = 0;
  if (TInputFile::Reference(value, 0, obj, gen)) seen.insert(obj);
  std::deque<TNode> stack{{in.DictionaryOf(value), 0}};
  std::set<std::string> keys;
  const char* leafkey = numbers ? "/Nums" : "/Names";
  while (!stack.empty()) {
    TNode node = std::move(stack.front());
    stack.pop_front();
    std::vector<TNode> kids;
    for (const TKeyTokens& e : node.dict) {
      if (e.key == leafkey) {
        const std::vector<std::string> pairs = in.ArrayOf(e.value);
        size_t i = 0;
        while (i < pairs.size()) {
          const std::string& key = pairs[i];
          const bool keyok = numbers ? TPdfFile::ParseInteger(key, obj) : IsStringToken(key);
          size_t end = i + 1;
          // The value: a dictionary or array with what it nests, a reference, or one token.
          if (end < pairs.size() && (pairs[end] == "<<" || pairs[end] == "[")) {
            int64_t depth = 0;
            for (; end < pairs.size(); ++end) {
              if (pairs[end] == "<<" || pairs[end] == "[")
                ++depth;
              else if (pairs[end].starts_with(">>") || pairs[end] == "]")
                --depth;
              if (depth == 0) break;
            }
            ++end;
          } else if (TInputFile::Reference(pairs, end, obj, gen)) {
            end += 3;
          } else {
            ++end;
          }
          end = std::min(end, pairs.size());
          if (keyok && end > i + 1) {
            std::string k = numbers ? key : StringTokenBytes(key);
            // A key listed twice in one tree keeps its first value.
            if (keys.insert(k).second)
              out.push_back({std::move(k), JoinTokens(Renumbered(std::vector<std::string>(
                                               pairs.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                               pairs.begin() + static_cast<std::ptrdiff_t>(end))))});
          }
          i = end;
        }
      } else if (e.key == "/Kids") {
        if (node.depth >= limits::kMaxNestingDepth) {
          limits::Tripped("MaxNestingDepth");
          continue;
        }
        const std::vector<std::string> refs = in.ArrayOf(e.value);
        for (size_t i = 0; i + 2 < refs.size(); i += 3) {
          if (!TInputFile::Reference(refs, i, obj, gen) || !seen.insert(obj).second) continue;
          kids.push_back({SplitDictionary(in.ObjectTokens(obj, gen)), node.depth + 1});
        }
      }
    }
    // Depth first, kids in their order: the leaves come in key order as the tree keeps them.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_front(std::move(*it));
  }
}

void TCombiner::CollectForm(TInputFile& in, const std::vector<std::string>& value, TInputParts& parts) {
  struct TField {
    bool read = false;
    bool hast = false;
    std::string tbytes;  // the /T string's bytes
    std::vector<std::pair<int32_t, int32_t>> kids;
    int32_t parent = 0;
  };
  std::unordered_map<int32_t, TField> fields;
  auto field = [&](int32_t obj, int32_t gen) -> TField& {
    TField& f = fields[obj];
    if (f.read) return f;
    f.read = true;
    for (const TKeyTokens& e : SplitDictionary(in.ObjectTokens(obj, gen))) {
      int32_t a = 0, b = 0;
      if (e.key == "/T" && !e.value.empty() && IsStringToken(e.value[0])) {
        f.hast = true;
        f.tbytes = StringTokenBytes(e.value[0]);
      } else if (e.key == "/Kids") {
        const std::vector<std::string> refs = in.ArrayOf(e.value);
        for (size_t i = 0; i + 2 < refs.size(); i += 3)
          if (TInputFile::Reference(refs, i, a, b)) f.kids.emplace_back(a, b);
      } else if (e.key == "/Parent" && TInputFile::Reference(e.value, 0, a, b)) {
        f.parent = a;
      }
    }
    return f;
  };
  // The fully qualified name: the partial names from the top down, joined by ".".
  auto fullname = [&](int32_t obj) {
    std::vector<const TField*> chain;
    std::set<int32_t> visited;
    for (int32_t o = obj; o > 0 && visited.insert(o).second && chain.size() < limits::kMaxFieldParentDepth;) {
      auto it = fields.find(o);
      if (it == fields.end()) break;
      chain.push_back(&it->second);
      o = it->second.parent;
    }
    std::u16string name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!(*it)->hast) continue;
      if (!name.empty()) name += u'.';
      name += DecodeTextString(LiteralToken((*it)->tbytes));
    }
    return name;
  };

  std::vector<std::pair<int32_t, int32_t>> tops;
  for (const TKeyTokens& e : in.DictionaryOf(value)) {
    if (e.key == "/Fields") {
      const std::vector<std::string> refs = in.ArrayOf(e.value);
      for (size_t i = 0; i + 2 < refs.size(); i += 3) {
        int32_t a = 0, b = 0;
        if (TInputFile::Reference(refs, i, a, b)) tops.emplace_back(a, b);
      }
    } else if (e.key == "/DR") {
      for (const TKeyTokens& category : in.DictionaryOf(e.value)) {
        std::vector<TKeyTokens> inner = in.DictionaryOf(category.value);
        std::vector<std::string> v;
        if (!inner.empty()) {
          v.push_back("<<");
          for (TKeyTokens& r : inner) {
            v.push_back(r.key);
            v.insert(v.end(), r.value.begin(), r.value.end());
          }
          v.push_back(">>");
        } else {
          v = category.value;
        }
        parts.resources.push_back({category.key, Renumbered(std::move(v))});
      }
    } else if (e.key != "/XFA") {
      // An XFA form describes the fields of one input only; the merged form has none.
      parts.acroform.push_back({e.key, Renumbered(e.value)});
    }
  }

  // Field names that clash with a field of an earlier input get "+n" appended to their partial
  // name, the first n that makes the full name new; fields of this input that share a name keep
  // sharing it. Every field is visited once, parents before kids.
  std::map<std::u16string, std::string> suffixes;
  std::set<int32_t> seen;
  std::deque<std::pair<int32_t, int32_t>> queue(tops.begin(), tops.end());
  while (!queue.empty()) {
    const auto [obj, gen] = queue.front();
    queue.pop_front();
    if (obj <= 0 || !seen.insert(obj).second) continue;
    TField& f = field(obj, gen);
    for (const auto& kid : f.kids) queue.push_back(kid);
    if (!f.hast) continue;
    const std::u16string old = fullname(obj);
    auto it = suffixes.find(old);
    if (it == suffixes.end()) {
      std::string suffix;
      std::u16string candidate = old;
      for (int32_t n = 1; fieldnames_.count(candidate); ++n) {
        suffix = "+" + std::to_string(n);
        candidate = old + std::u16string(suffix.begin(), suffix.end());
      }
      it = suffixes.emplace(old, suffix).first;
    }
    if (!it->second.empty()) {
      const std::string append = SuffixBytes(f.tbytes, std::stoi(it->second.substr(1)));
      f.tbytes += append;
      fieldtitles_[obj] = LiteralToken(f.tbytes);
    }
  }
  for (int32_t obj : seen) {
    auto it = fields.find(obj);
    if (it != fields.end() && it->second.hast) parts.fieldnames.insert(fullname(obj));
  }
  std::set<int32_t> listed;
  for (const auto& [obj, gen] : tops) {
    if (!listed.insert(obj).second) continue;
    const std::vector<std::string> ref = Renumbered({std::to_string(obj), std::to_string(gen), "R"});
    if (ref.size() == 3) parts.fields.push_back(JoinTokens(ref));
  }
}

void TCombiner::DecideDestRenames(TInputParts& parts) {
  auto decide = [&](std::vector<TNamedValue>& list, const std::map<std::string, std::string>& taken,
                    std::map<std::string, std::string>& renames, bool names) {
    std::set<std::string> own;
    for (const TNamedValue& v : list) own.insert(v.key);
    for (TNamedValue& v : list) {
      if (!taken.count(v.key)) continue;
      const std::string fresh = FreeName(v.key, taken, own, names);
      own.insert(fresh);
      renames[v.key] = fresh;
      v.key = fresh;
    }
  };
  decide(parts.destsdict, destsdict_, destrenames_.names, true);
  decide(parts.deststree, deststree_, destrenames_.strings, false);
}

void TCombiner::MergeParts(TInputParts& parts) {
  const int64_t firstpage = pagecount_;
  pagecount_ += parts.pages;
  kidstext_ += parts.kid;

  const auto base = static_cast<int32_t>(outline_.size());
  for (TOutlineItem& item : parts.outline) {
    if (item.parent >= 0) item.parent += base;
    outline_.push_back(std::move(item));
  }

  for (std::string& f : parts.fields) fields_refs_.push_back(std::move(f));
  fieldnames_.insert(parts.fieldnames.begin(), parts.fieldnames.end());
  for (TKeyTokens& e : parts.acroform) {
    if (e.key == "/Fields") continue;
    if (e.key == "/NeedAppearances") {
      needappearances_ = needappearances_ || (!e.value.empty() && e.value[0] == "true");
    } else if (e.key == "/SigFlags") {
      int32_t v = 0;
      if (!e.value.empty() && TPdfFile::ParseInteger(e.value[0], v)) sigflags_ |= v;
    } else if (e.key == "/CO") {
      std::vector<std::string> t = e.value;
      if (t.size() >= 2 && t.front() == "[" && t.back() == "]")
        calcorder_.insert(calcorder_.end(), t.begin() + 1, t.end() - 1);
    } else if (std::none_of(acroform_.begin(), acroform_.end(), [&](const TKeyTokens& k) { return k.key == e.key; })) {
      acroform_.push_back(std::move(e));
    }
  }
  // Default resources: every category's names; a name both inputs use keeps the first value.
  for (TKeyTokens& category : parts.resources) {
    auto it = std::find_if(resources_.begin(), resources_.end(), [&](const TKeyTokens& k) { return k.key == category.key; });
    if (it == resources_.end()) {
      resources_.push_back(std::move(category));
      continue;
    }
    if (it->value.empty() || it->value[0] != "<<" || category.value.empty() || category.value[0] != "<<") continue;
    std::vector<TKeyTokens> have = SplitDictionary(it->value);
    for (TKeyTokens& r : SplitDictionary(category.value))
      if (std::none_of(have.begin(), have.end(), [&](const TKeyTokens& k) { return k.key == r.key; }))
        have.push_back(std::move(r));
    it->value = {"<<"};
    for (const TKeyTokens& r : have) {
      it->value.push_back(r.key);
      it->value.insert(it->value.end(), r.value.begin(), r.value.end());
    }
    it->value.push_back(">>");
  }

  for (TNamedValue& v : parts.destsdict) destsdict_.emplace(v.key, std::move(v.value));
  for (TNamedValue& v : parts.deststree) deststree_.emplace(v.key, std::move(v.value));
  // Attachments and scripts are named by nothing else in the file: a clash is renamed here.
  auto merge = [](std::vector<TNamedValue>& list, std::map<std::string, std::string>& into) {
    std::set<std::string> own;
    for (const TNamedValue& v : list) own.insert(v.key);
    for (TNamedValue& v : list) {
      std::string key = v.key;
      if (into.count(key)) {
        key = FreeName(v.key, into, own, false);
        own.insert(key);
      }
      into.emplace(std::move(key), std::move(v.value));
    }
  };
  merge(parts.embedded, embedded_);
  merge(parts.javascript, javascript_);

  if (parts.pages > 0) {
    if (parts.haspagelabels) anypagelabels_ = true;
    // An input without labels, or whose labels start after its first page, numbers its pages
    // from 1 as it did alone.
    if (!parts.haspagelabels || parts.pagelabels.empty() || parts.pagelabels.front().first != 0)
      pagelabels_.emplace_back(firstpage, "<< /S /D >> ");
    for (auto& [index, label] : parts.pagelabels) pagelabels_.emplace_back(firstpage + index, std::move(label));
  }

  if (!viewertaken_) {
    viewer_ = std::move(parts.viewer);
    viewertaken_ = true;
  }
}

}  // namespace vellumor::combiner
