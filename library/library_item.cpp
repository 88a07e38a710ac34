#include "library/library_item.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ads/admob_controller.h"
#include "ads/rewarded_video_call_back.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "library/card_pictures.h"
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

void LibraryItem::OnDisable() { snapshotRead_.reset(); }

void LibraryItem::OnEnable() {
  // Before the first StartUp this does nothing and leaves the loading to Start. Later enables run
  // it again, so a status changed in the meantime shows.
  if (initialized) StartUp();
}

void LibraryItem::StartUp() {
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
    itemName = lItem.itemName;
    videoToUnlock = lItem.videoToUnlock;
    colorImageFileName = "colorImage_" + itemName + ".png";
    grayImageFileName = "grayImage_" + itemName + ".png";
    copies_ = true;
    StartCoroutine(CUtils::LoadPicture(lItem.colorImageUrl, colorImageFileName, ApplyTo(&LibraryItem::ApplyColorImage),
                                       Pictures()));
    StartCoroutine(
        CUtils::LoadPicture(lItem.grayImageUrl, grayImageFileName, ApplyTo(&LibraryItem::ApplyGrayImage), Pictures()));
  } else {
    colorImageFileName = "colorImage_" + itemName + ".png";
    grayImageFileName = "grayImage_" + itemName + ".png";
    copies_ = true;
    StartCoroutine(ReadCopy(CUtils::GetLocalPath(world(), colorImageFileName), {}, &LibraryItem::ApplyColorImage));
    StartCoroutine(ReadCopy(CUtils::GetLocalPath(world(), grayImageFileName), {}, &LibraryItem::ApplyGrayImage));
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
  videoToUnlock = videoToUnlock && !unlocked;
  if (adLocked) adLocked->SetActive(videoToUnlock);

  if (image) {
    if (itemStatus == kStatusNone) {
      image->sprite = grayImage;
    } else if (itemStatus == kStatusComplete) {
      image->sprite = colorImage;
    } else if (itemStatus == kStatusPainting) {
      // The snapshot read last, or the untouched look, until the snapshot as it is now
      // arrives; none (lost, or never written): the untouched look is the honest one.
      ReadSnapshot();
      image->sprite = snapshot_ ? snapshot_ : grayImage;
    }
    if (GameController::instance) {
      const float side = kPictureScale * GameController::instance->cellSize;
      image->transform().SetSize({side, side});
    }
  }
}

CUtils::PictureCallback LibraryItem::ApplyTo(void (LibraryItem::*apply)(std::shared_ptr<Texture>)) {
  return [this, apply](std::shared_ptr<Texture> texture) { (this->*apply)(std::move(texture)); };
}

std::shared_ptr<CUtils::PictureReader> LibraryItem::Pictures() {
  if (GameController::instance) return GameController::instance->cardPictures;
  // No screen to poll a worker: read at once.
  static const auto atOnce = std::make_shared<CardPictures::Reader>(false);
  return atOnce;
}

Routine LibraryItem::ReadCopy(std::string path, std::weak_ptr<CUtils::PictureReader::Answer> held,
                              void (LibraryItem::*apply)(std::shared_ptr<Texture>)) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) co_return;
  // Held by the item when it may drop the read itself (a newer snapshot); by the routine
  // otherwise, so the read goes when the card does.
  std::shared_ptr<CUtils::PictureReader::Answer> own = held.lock() ? nullptr : Pictures()->ReadFile(path);
  std::weak_ptr<CUtils::PictureReader::Answer> answer = own ? own : held;
  // Named: GCC 12 destroys a temporary awaitable's members twice.
  WaitUntil arrived{[answer] {
    auto a = answer.lock();
    return !a || a->done;
  }};
  co_await arrived;
  std::shared_ptr<CUtils::PictureReader::Answer> done = answer.lock();
  if (!done) co_return;
  if (!done->image)
    Log::Warning("Couldn't load cached picture " + std::filesystem::path(path).filename().string() + ": " +
                 done->image.error);
  (this->*apply)(done->image.texture);
}

void LibraryItem::ReadSnapshot() {
  // The board's snapshot is as large as the picture: the card keeps a copy of it too.
  snapshotRead_.reset();
  const std::string path = CUtils::GetLocalPath(world(), itemName + ".png");
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) {
    snapshot_ = nullptr;
    return;
  }
  // A card away from the screen reads it when it is back.
  if (!gameObject()->activeInHierarchy()) return;
  snapshotRead_ = Pictures()->ReadFile(path);
  StartCoroutine(ReadCopy(path, snapshotRead_, &LibraryItem::ApplySnapshot));
}

void LibraryItem::ApplySnapshot(std::shared_ptr<Texture> texture) {
  snapshotRead_.reset();
  // A snapshot that does not read is no snapshot: the untouched look.
  snapshot_ = texture && !texture->empty() ? MakeSprite(texture, itemName) : nullptr;
  if (image && itemStatus == kStatusPainting) image->sprite = snapshot_ ? snapshot_ : grayImage;
}

bool LibraryItem::OpenPictures(std::shared_ptr<Sprite>& color, std::shared_ptr<Sprite>& gray, bool& tooLarge) {
  tooLarge = false;
  if (!copies_) {
    color = colorImage, gray = grayImage;
    return color && gray;
  }
  std::shared_ptr<Sprite> whole[2];
  const std::string* files[2] = {&colorImageFileName, &grayImageFileName};
  for (int i = 0; i < 2; ++i) {
    const std::string path = CUtils::GetLocalPath(world(), *files[i]);
    ImageResult image = ImageCodec::LoadFile(path, GameConfig::MaxTiles());
    if (!image) {
      tooLarge = image.tooLarge;
      return false;
    }
    whole[i] = MakeSprite(image.texture, itemName);
  }
  color = std::move(whole[0]), gray = std::move(whole[1]);
  return color && gray;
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
