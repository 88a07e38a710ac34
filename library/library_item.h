// One cell of the home screen's grids (library, my works, create). It gets its two
// pictures (handed over, or downloaded and cached, or read from the data folder as
// copies of at most CardPictures::kMaxSide pixels a side), reads
// the picture's status and shows the matching picture: grey when untouched, the saved
// snapshot while being painted, colour when complete. A catalogue picture may be
// locked until the player watches a rewarded video.
//
// Every enable after the first start runs the start-up again, so items refresh when
// the home screen or their tab comes back. The picture routines run on the item and
// end with it.
#pragma once
#include <memory>
#include <string>

#include "engine/component.h"
#include "library/l_item.h"
#include "services/cutils.h"
#include "services/game_state.h"

namespace tesserae {

class GameObject;
class Image;
class Sprite;
class Texture;
class Transform;

class LibraryItem : public Component {
 public:
  static constexpr const char* kStatusNone = "none";
  static constexpr const char* kStatusPainting = "painting";
  static constexpr const char* kStatusComplete = "complete";
  // The finished and started pictures the home screen lists under My Works.
  static constexpr const char* kMyWorkKey = GameState::kMyWorkKey;
  static constexpr float kPictureScale = 0.9f;  // of the grid cell
  static constexpr float kToastSeconds = 1.5f;

  Image* image = nullptr;  // set in the template
  std::shared_ptr<Sprite> colorImage;
  std::shared_ptr<Sprite> grayImage;
  std::string itemName;
  LItem lItem;  // catalogue pictures only
  bool videoToUnlock = false;
  GameObject* adLocked = nullptr;  // the lock badge; set in the template
  // The library grid, while a new catalogue entry waits outside it for its pictures.
  Transform* parentTr = nullptr;
  std::string itemStatus = kStatusNone;
  bool initialized = false;
  std::string colorImageFileName;
  std::string grayImageFileName;

  // The picture callbacks of the cache; the item refreshes once both have come.
  void ApplyColorImage(std::shared_ptr<Texture> texture);
  void ApplyGrayImage(std::shared_ptr<Texture> texture);
  void MyUpdate();
  void UpdateStatus();
  void UpdateUI();
  // Bound to the item's button.
  void OnClick();
  bool IsAdAvailable() const;
  // The rewarded video for this item has paid out: unlock for good and open it.
  void HandleUserEarnedReward();
  void MarkPainted();
  void MarkUnPainted();

  // The pictures to open the board with: the whole pictures, read from the item's files
  // now where the item keeps copies for its card. False when they cannot be read;
  // `tooLarge` then says whether it was for their size.
  bool OpenPictures(std::shared_ptr<Sprite>& color, std::shared_ptr<Sprite>& gray, bool& tooLarge);

  // Both pictures are here, so the item can open the board.
  bool loaded() const { return colorImage && grayImage; }
  std::string statusKey() const { return "item_status_" + itemName; }
  std::string unlockKey() const { return "adUnlocked_" + itemName; }

  ~LibraryItem() override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void StartUp();
  // Reads the snapshot of an unfinished painting again; shown when it arrives.
  void ReadSnapshot();
  void ApplySnapshot(std::shared_ptr<Texture> texture);
  // A picture callback that hands the card's copy to `apply`.
  CUtils::PictureCallback ApplyTo(void (LibraryItem::*apply)(std::shared_ptr<Texture>));
  // The reader of the cards' copies: the home screen's, beside the game.
  static std::shared_ptr<CUtils::PictureReader> Pictures();
  // Reads the copy of the file at `path` (or waits for `held`, a read the item holds)
  // and hands it to `apply`; a missing file gives nothing, a damaged one a log line and
  // null.
  Routine ReadCopy(std::string path, std::weak_ptr<CUtils::PictureReader::Answer> held,
                   void (LibraryItem::*apply)(std::shared_ptr<Texture>));

  // The pictures are the card's copies of the files (CardPictures), not the pictures.
  bool copies_ = false;
  std::shared_ptr<Sprite> snapshot_;  // the copy of the snapshot read last
  std::shared_ptr<CUtils::PictureReader::Answer> snapshotRead_;
};

}  // namespace tesserae
