// The preference store in the browser: one IndexedDB record per key (database
// "tesserae-store", object store "prefs"), read whole before the game starts
// (site/pre.js) and written as keys change, a transaction a commit. Two tabs never
// write each other's keys: a tab tells the others (BroadcastChannel) which keys its
// commit wrote, and they read those records unless they have a write of their own on
// the way. A key with a merge (the works and created lists, the statuses) is read
// inside its write's transaction: when another tab wrote it last, merge(theirs, ours)
// is written instead, and this tab takes it as another tab's news. A picture's painted
// tiles are united there the same way, and refused when the record's deletion mark is
// not the one this tab read (see PrefStore::SetBits). Pictures and snapshots stay
// files in the data folder.
//
// Lacks: a wait for the disk. The browser writes a transaction when it can; Save()
// returns once it is handed over. A failed write (a full quota) is told once
// through WebStorage and tried again at the next save.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/pref_store.h"

namespace tesserae {

class WebPrefs : public PrefBackend {
 public:
  // Null when the page could not open the database (private mode, no IndexedDB): the
  // game then keeps its values in memory.
  static std::unique_ptr<WebPrefs> Open();

  bool ReadAll(PrefValues& out, PrefEnds& ends) override;
  void Write(std::vector<PrefChange> changes, bool wait) override;
  std::vector<PrefChange> TakeOthersChanges() override;
  std::vector<std::string> TakeFailedKeys(std::string& reason) override;
  bool Busy() override;
  void SetMerge(const std::string& key, PrefMerge merge, bool prefix) override;
  ~WebPrefs() override;

  // The page's call inside a write's transaction; null when `key` has no merge.
  const PrefMerge* MergeOf(const std::string& key) const;

 private:
  std::map<std::string, PrefMerge, std::less<>> merges_, prefixMerges_;
};

}  // namespace tesserae
