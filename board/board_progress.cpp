// Progress: the painted tiles as saved digits, the "my work" list, the snapshot of the
// picture as painted so far.
#include <algorithm>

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

namespace tesserae {

void Board::SaveProgress() {
  if (!hasTilePainted || isGameComplete) return;
  CommitProgress(/*sync=*/true);
  PlayerPrefs::Save();
  SavePaintingImage();
}

void Board::CommitProgress(bool sync) {
  progressDirty_ = false;
  if (!hasTilePainted || isGameComplete) return;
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
