// Progress: the painted tiles as saved digits, the "my work" list, the snapshot of the
// picture as painted so far.
#include <algorithm>
#include <bit>

#include "board/board.h"
#include "board/snapshot_job.h"
#include "engine/data_folder.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "services/game_state.h"
#include "services/toast.h"

namespace tesserae {

void Board::SaveProgress() {
  if (!hasTilePainted || isGameComplete || EndedElsewhere()) return;
  CommitProgress(/*sync=*/true);
  PlayerPrefs::Save();
  SavePaintingImage();
}

void Board::CommitProgress(bool sync) {
  progressDirty_ = false;
  if (!hasTilePainted || isGameComplete || EndedElsewhere()) return;
  // The recording first: what the store holds is then always in it too.
  timeLapse.Flush(sync);
  PlayerPrefs::SetString(itemStatusPrefKey, kPainting);
  UpdateMywork();
  if (PrefStore* store = PlayerPrefs::store()) {
    // The paints since the last commit are a few words of the whole; the first commit
    // of an open hands over the whole.
    if (progressHanded_) {
      store->SetBits(progressPrefKey, progressBits_, progressChanges_.Words());
    } else {
      store->SetBits(progressPrefKey, progressBits_);
      progressBits_.Own();  // the copy here, not in the next paint
    }
    progressHanded_ = true;
  }
  progressChanges_.Clear();
}

long Board::ProgressHeard() const {
  const PrefStore* store = PlayerPrefs::store();
  return store ? std::max(store->HeardOf(progressPrefKey), store->HeardOf(itemStatusPrefKey)) : 0;
}

bool Board::EndedElsewhere() const {
  const PrefStore* store = PlayerPrefs::store();
  if (!store || !loaded_ || isGameComplete) return false;
  return store->EndOf(progressPrefKey) != progressEnd_ || PlayerPrefs::GetString(itemStatusPrefKey) == kComplete;
}

// Another window on the same data folder painted this picture: its tiles are painted
// here too, so both boards show the same painting and counts, and the picture finishes
// where its last tile lands. Finished or started again there, this board opens again
// from the store: what it painted since belongs to a painting that is over.
void Board::TakeOthersPaints() {
  progressHeard_ = ProgressHeard();
  if (!loaded_ || isGameComplete) return;
  if (EndedElsewhere()) {
    const bool finished = PlayerPrefs::GetString(itemStatusPrefKey) == kComplete;
    Log::Info("Board: '" + GameState::libraryItemName + "' was " + (finished ? "finished" : "started again") +
              " in another window; opening it as it is now");
    Toast::Say(finished ? kFinishedElsewhere : kStartedElsewhere, kElsewhereToastSeconds);
    ResetVariables();
    RunEnablingRoutine(/*showAds=*/false);
    return;
  }
  const std::optional<BitString> theirs = PlayerPrefs::store()->GetBits(progressPrefKey);
  if (!theirs || theirs->size() != progressBits_.size()) return;
  const size_t count = model().count;
  std::vector<int32_t> added;
  for (size_t w = 0; w < theirs->WordCount(); ++w)
    for (uint64_t bits = theirs->Word(w) & ~progressBits_.Word(w); bits; bits &= bits - 1)
      if (const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits)); i < count)
        added.push_back(static_cast<int32_t>(i));
  if (added.empty()) return;
  recordPaints_ = false;
  PaintTiles(added);
  recordPaints_ = true;
}

void Board::ResetProgressBits(BitString bits) {
  progressBits_ = std::move(bits);
  progressChanges_.Clear();
  progressHanded_ = false;
}

void Board::DeleteProgress() {
  progressDirty_ = false;
  PlayerPrefs::DeleteKey(itemStatusPrefKey);
  PlayerPrefs::DeleteKey(progressPrefKey);
  PlayerPrefs::Save();
  timeLapse.Clear();
  if (DataFolder* folder = world().services.dataFolder)
    folder->Remove(TimeLapseRecording::FileName(GameState::libraryItemName));
}

void Board::UpdateMywork() {
  const std::string& name = GameState::libraryItemName;
  if (std::find(myWorkItem.begin(), myWorkItem.end(), name) != myWorkItem.end()) return;
  // Another window on the same data folder may have added its pictures since this
  // list was read: they stay.
  myWorkItem = CUtils::BuildListFromString(PlayerPrefs::GetString(GameState::kMyWorkKey), '|');
  if (std::find(myWorkItem.begin(), myWorkItem.end(), name) != myWorkItem.end()) return;
  myWorkItem.push_back(name);
  PlayerPrefs::SetString(GameState::kMyWorkKey, CUtils::BuildStringFromCollection(myWorkItem, '|'));
}

void Board::SavePaintingImage() {
  DataFolder* folder = world().services.dataFolder;
  if (!folder) {
    Log::Warning("Board: no data folder; snapshot not saved");
    return;
  }
  if (size <= 0 || !colorImage) return;
  const std::string& name = GameState::libraryItemName;
  const std::optional<std::string> path = folder->Path(name + ".png");
  if (!path || !folder->Ensure()) {
    Log::Error("Board: snapshot of '" + name + "' not saved: no place for it in the data folder");
    return;
  }
  // A 4096² snapshot takes a tenth of a second and more to make: beside the frames.
  snapshots_.Add(
      std::make_unique<SnapshotJob>(name, *path, colorImage, grayImage, size, progressBits_, onSnapshotWritten));
}

std::vector<int> Board::TileStatus() const {
  std::vector<int> out;
  out.reserve(model().count + extraDigits_.size());
  for (size_t i = 0; i < model().count; ++i) out.push_back(model().Painted(i) ? 1 : 0);
  for (char c : extraDigits_) out.push_back(c - '0');
  return out;
}

}  // namespace tesserae
