/*
 * Runs one picture tile, from loading its images to opening it. StartUp finds the colour and grey
 * images in memory, through the catalogue addresses or in the local files; whichever arrives
 * second triggers MyUpdate, which refreshes the look and moves the tile into its grid. The look
 * follows a status kept in the preferences, which MarkPainted and MarkUnPainted change together
 * with the works list. A click opens the picture through GameController, or first shows a rewarded
 * video while GameState::itemWatchingAd remembers which tile is waiting.
 */
#include "library/library_item.h"

#include <algorithm>
#include <vector>

#include "ads/admob_controller.h"
#include "ads/rewarded_video_call_back.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/cutils.h"
#include "services/game_config.h"
#include "services/game_state.h"
#include "services/toast.h"

namespace tesserae {

namespace {

// Without a GameConfig object the default of a fresh Config applies.
bool AddItemsToTop() { return GameConfig::instance ? GameConfig::instance->addItemsToTop : Config{}.addItemsToTop; }

std::shared_ptr<Sprite> MakeSprite(const std::shared_ptr<Texture>& texture, const std::string& name) {
  // Point filtering keeps hard pixel edges when the picture is scaled. The texture must not be
  // null here; the callers test it first.
  texture->filterMode = FilterMode::Point;
  auto sprite = Sprite::Create(texture);
  if (sprite) sprite->name = name;
  return sprite;
}

}  // namespace

LibraryItem::~LibraryItem() {
  // Repeats the check of OnDestroy, so the shared pointer does not outlive the item if that call
  // never came. Comparing with this leaves another item's wait alone.
  if (GameState::itemWatchingAd == this) GameState::itemWatchingAd = nullptr;
}

void LibraryItem::OnDestroy() {
  // The rewarded video may still be playing; its reward must not reach a dead item.
  if (GameState::itemWatchingAd == this) GameState::itemWatchingAd = nullptr;
}

void LibraryItem::Start() { StartUp(); }

void LibraryItem::OnEnable() {
  // Before the first StartUp this does nothing and leaves the loading to Start. Later enables run
  // it again, so a status changed in the meantime shows.
  if (initialized) StartUp();
}

void LibraryItem::StartUp() {
  // With both images present just the status and look are refreshed. Otherwise an empty itemName
  // means a catalogue entry not yet started, and a set one means the images are read from the
  // local files.
  if (colorImage && grayImage) {
    UpdateStatus();
    UpdateUI();
  } else if (itemName.empty()) {
    if (!LItem::IsSafeName(lItem.itemName)) {
      // The catalogue reader filters these; an entry made some other way gets no files.
      Log::Warning("LibraryItem: an entry without a usable name is left empty");
      initialized = true;
      return;
    }
    // Set before the loads start, because the callbacks name their sprites by it. It also sends a
    // later StartUp to the last branch if an image is still absent, rather than starting the two
    // loads again.
    itemName = lItem.itemName;
    videoToUnlock = lItem.videoToUnlock;
    colorImageFileName = "colorImage_" + itemName + ".png";
    grayImageFileName = "grayImage_" + itemName + ".png";
    StartCoroutine(CUtils::LoadPicture(lItem.colorImageUrl, colorImageFileName,
                                       [this](std::shared_ptr<Texture> t) { ApplyColorImage(std::move(t)); }));
    StartCoroutine(CUtils::LoadPicture(lItem.grayImageUrl, grayImageFileName,
                                       [this](std::shared_ptr<Texture> t) { ApplyGrayImage(std::move(t)); }));
  } else {
    CUtils::LoadFromLocal([this](std::shared_ptr<Texture> t) { ApplyColorImage(std::move(t)); },
                          CUtils::GetLocalPath(world(), "colorImage_" + itemName + ".png"));
    CUtils::LoadFromLocal([this](std::shared_ptr<Texture> t) { ApplyGrayImage(std::move(t)); },
                          CUtils::GetLocalPath(world(), "grayImage_" + itemName + ".png"));
  }
  if (!itemName.empty()) gameObject()->name = "Item_" + itemName;
  initialized = true;
}

void LibraryItem::ApplyColorImage(std::shared_ptr<Texture> texture) {
  if (!texture) return;
  colorImage = MakeSprite(texture, itemName);
  // The two images may arrive in either order, so each callback looks for the other and the second
  // to arrive does the update. If one fails, the tile is not moved into its grid.
  if (grayImage) MyUpdate();
}

void LibraryItem::ApplyGrayImage(std::shared_ptr<Texture> texture) {
  if (!texture) return;
  grayImage = MakeSprite(texture, itemName);
  if (colorImage) MyUpdate();
}

void LibraryItem::MyUpdate() {
  UpdateStatus();
  UpdateUI();
  if (!parentTr) return;
  Transform* grid = parentTr;
  // Cleared so that the move happens once; later updates leave the tile where it stands.
  parentTr = nullptr;
  transform().SetParent(grid, false);  // as its last child
  // Tiles join as their images complete, so at the top the one that finished last comes first,
  // whatever the catalogue order.
  if (AddItemsToTop()) transform().SetSiblingIndex(0);
  transform().SetLocalScale(Vec3::One());
}

void LibraryItem::UpdateStatus() {
  const std::string key = statusKey();
  itemStatus = PlayerPrefs::HasKey(key) ? PlayerPrefs::GetString(key) : kStatusNone;
}

void LibraryItem::UpdateUI() {
  const bool unlocked = CUtils::GetBool(unlockKey(), false);
  // This can clear the lock but never set it: a stored unlock overrides the catalogue's true, and
  // an item that was free stays free.
  videoToUnlock = videoToUnlock && !unlocked;
  if (adLocked) adLocked->SetActive(videoToUnlock);

  if (image) {
    // A status other than these three leaves the sprite as it was.
    if (itemStatus == kStatusNone) {
      image->sprite = grayImage;
    } else if (itemStatus == kStatusComplete) {
      image->sprite = colorImage;
    } else if (itemStatus == kStatusPainting) {
      // No snapshot (lost, or never written): the untouched look is the honest one.
      std::shared_ptr<Sprite> snapshot = LoadSnapshot();
      image->sprite = snapshot ? snapshot : grayImage;
    }
    if (GameController::instance) {
      // cellSize starts at 0, so the grid layout has to be worked out before this gives the
      // picture a visible size.
      const float side = kPictureScale * GameController::instance->cellSize;
      image->transform().SetSize({side, side});
    }
  }
}

std::shared_ptr<Sprite> LibraryItem::LoadSnapshot() {
  std::shared_ptr<Texture> snapshot;
  // The callback writes to a local by reference, so this relies on LoadFromLocal calling back
  // before it returns.
  CUtils::LoadFromLocal([&snapshot](std::shared_ptr<Texture> t) { snapshot = std::move(t); },
                        CUtils::GetLocalPath(world(), itemName + ".png"));
  if (!snapshot || snapshot->empty()) return nullptr;
  return MakeSprite(snapshot, itemName);
}

void LibraryItem::OnClick() {
  // Tested before the lock, so nobody watches a video for a picture that cannot be opened yet.
  if (!loaded()) {
    // An empty board helps nobody; the picture may still be on its way.
    Toast::Say("Picture is still loading", LibraryItem::kToastSeconds);
    return;
  }
  if (!videoToUnlock) {
    if (GameController::instance)
      GameController::instance->OnLibraryItemClicked(this);
    else
      Log::Warning("LibraryItem: no GameController to open " + itemName);
    return;
  }
  // Tested before itemWatchingAd is set, so a refused click leaves no item waiting for a reward.
  if (!IsAdAvailable()) {
    Toast::Say("Ad is not available at the moment", LibraryItem::kToastSeconds);
    return;
  }
  GameState::itemWatchingAd = this;
  // The hand-over listens to the rewarded video that was current when it was enabled;
  // the ads controller makes a new one after every close, so point it at this one.
  if (auto* handOver = world().FindObjectOfType<RewardedVideoCallBack>()) handOver->AddEvents();
  AdmobController::instance->ShowRewardedAd();
}

bool LibraryItem::IsAdAvailable() const { return AdmobController::IsRewardedAdAvailable(); }

void LibraryItem::HandleUserEarnedReward() {
  // One video, one unlock: a later reward of some other rewarded button is not ours.
  if (GameState::itemWatchingAd == this) GameState::itemWatchingAd = nullptr;
  videoToUnlock = false;
  if (adLocked) adLocked->SetActive(false);
  // Stored before the picture opens, so that the next UpdateUI finds the unlock and does not
  // depend on the field alone.
  CUtils::SetBool(unlockKey(), true);
  if (GameController::instance) GameController::instance->OnLibraryItemClicked(this);
}

void LibraryItem::MarkPainted() {
  PlayerPrefs::SetString(statusKey(), kStatusComplete);
  itemStatus = kStatusComplete;
  if (image) image->sprite = colorImage;
  auto works = CUtils::BuildListFromString(PlayerPrefs::GetString(kMyWorkKey), '|');
  // Painting a picture again adds no second entry: with cat and dog listed, finishing dog changes
  // nothing, while fox is added at the end.
  if (std::find(works.begin(), works.end(), itemName) == works.end()) {
    works.push_back(itemName);
    PlayerPrefs::SetString(kMyWorkKey, CUtils::BuildStringFromCollection(works, '|'));
  }
}

void LibraryItem::MarkUnPainted() {
  // With the key gone UpdateStatus reads kStatusNone, the same as for a picture never begun. The
  // snapshot file is not touched here.
  PlayerPrefs::DeleteKey(statusKey());
  itemStatus = kStatusNone;
  if (image) image->sprite = grayImage;
  auto works = CUtils::BuildListFromString(PlayerPrefs::GetString(kMyWorkKey), '|');
  if (auto it = std::find(works.begin(), works.end(), itemName); it != works.end()) {
    // Erasing one match is enough, since MarkPainted adds a name only when it is absent.
    works.erase(it);
    PlayerPrefs::SetString(kMyWorkKey, CUtils::BuildStringFromCollection(works, '|'));
  }
}

}  // namespace tesserae
