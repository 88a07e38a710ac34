// The snapshot of a picture as painted so far, made and written beside the game: the
// painted tiles in their colour, the others in their grey lightened as the board shows
// them (Board::Lighten), pixels that make no tile clear. The board hands over what it
// is made of (the two pictures, shared and never written, and a copy of the painted
// bits), so it may go on to another picture meanwhile. The file is replaced atomically
// on the worker; `onWritten` hears of it on the main thread.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/tile_model.h"
#include "engine/bit_string.h"
#include "engine/image_codec.h"
#include "engine/job_runner.h"
#include "engine/texture.h"

namespace tesserae {

class SnapshotJob : public BackgroundJob {
 public:
  // `painted` holds a bit for each tile, by tile index (columns from the left, each
  // from the bottom, over the pixels that make tiles, as the board counts them).
  SnapshotJob(std::string pictureName, std::string path, std::shared_ptr<const Texture> color,
              std::shared_ptr<const Texture> gray, int size, BitString painted,
              std::function<void(const std::string& pictureName)> onWritten);

  bool Step() override;
  float Progress() const override;
  void Finish() override;
  void Fail(const std::string& what) override;

  // Rows of the picture a step reads.
  int RowsAStep() const;
  const Texture& snapshot() const { return snapshot_; }

 private:
  enum class Phase { Count, Paint, Encode, Write, Done };
  void CountRows();
  void PaintRows();

  std::string pictureName_, path_;
  TileModel pictures_;  // only its pictures: GrayAt
  std::shared_ptr<const Texture> color_;
  int size_;
  BitString painted_;
  std::function<void(const std::string&)> onWritten_;
  std::array<uint8_t, 256> lighten_{};
  Phase phase_ = Phase::Count;
  int row_ = 0;
  std::vector<uint32_t> columnNext_;  // the next tile index in each column
  Texture snapshot_;
  std::unique_ptr<PngEncoder> encoder_;
  std::string error_;
};

}  // namespace tesserae
