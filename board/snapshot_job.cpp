/*
 * Builds a picture of the board's painted state and writes it as a PNG, in small pieces so that no
 * single Step handles a large picture whole. Step goes through counting, painting, encoding and
 * writing, and returns false once the job is over; row_ carries the place between calls. Failures
 * inside Step are kept in error_, and Finish either logs that or reports the picture as written.
 */
#include "board/snapshot_job.h"

#include <algorithm>
#include <utility>

#include "board/board.h"
#include "engine/file_io.h"
#include "engine/log.h"
#include "engine/picture_scan.h"

namespace tesserae {

SnapshotJob::SnapshotJob(std::string pictureName, std::string path, std::shared_ptr<const Texture> color,
                         std::shared_ptr<const Texture> gray, int size, BitString painted,
                         std::function<void(const std::string&)> onWritten)
    : pictureName_(std::move(pictureName)),
      path_(std::move(path)),
      color_(color),
      size_(std::max(0, size)),
      painted_(std::move(painted)),
      onWritten_(std::move(onWritten)) {
  title = "Saving the picture";
  pictures_.SetPictures({std::move(color), std::move(gray)});
  for (int v = 0; v < 256; ++v) {
    const auto c = static_cast<uint8_t>(v);
    // Lighten is worked out once for each channel value, so painting needs only lookups. This
    // relies on Lighten treating the channels alike, since only red is kept.
    lighten_[static_cast<size_t>(v)] = Color32::From(Board::Lighten({c, c, c, c})).r;
  }
  // A missing texture, or one smaller than size, would be read out of bounds; size 0 makes the
  // first Step end with an error instead.
  if (!color_ || color_->width() < size_ || color_->height() < size_) size_ = 0;
}

int SnapshotJob::RowsAStep() const {
  // At least one row, so a picture wider than the pixel budget still advances.
  return std::max(1, static_cast<int>(PngEncoder::kPixelsAStep / static_cast<size_t>(std::max(1, size_))));
}

// Each column's tiles in the rows below, so the painting pass can number the tiles
// row by row as the board numbers them column by column.
void SnapshotJob::CountRows() {
  if (columnNext_.empty()) columnNext_.assign(static_cast<size_t>(size_) + 1, 0);
  const Color32* pixels = color_->GetPixels32().data();
  const int end = std::min(size_, row_ + RowsAStep());
  for (; row_ < end; ++row_) {
    const Color32* row = pixels + static_cast<size_t>(row_) * static_cast<size_t>(color_->width());
    for (int x = 0; x < size_; ++x)
      if (PictureScan::IsPaintable(row[x])) ++columnNext_[static_cast<size_t>(x) + 1];
  }
  if (row_ < size_) return;
  // Turns counts into first indices. Columns with 3, 1 and 2 tiles are held as 0, 3, 1, 2 and
  // become 0, 3, 4, 6: column 1 starts at tile 3, column 2 at tile 4.
  for (size_t x = 1; x < columnNext_.size(); ++x) columnNext_[x] += columnNext_[x - 1];
  snapshot_.Reshape(size_, size_);
  phase_ = Phase::Paint;
  row_ = 0;
}

void SnapshotJob::PaintRows() {
  const Color32* pixels = color_->GetPixels32().data();
  std::vector<Color32>& out = snapshot_.MutablePixels();
  const int end = std::min(size_, row_ + RowsAStep());
  for (; row_ < end; ++row_) {
    const size_t rowStart = static_cast<size_t>(row_) * static_cast<size_t>(size_);
    const Color32* row = pixels + static_cast<size_t>(row_) * static_cast<size_t>(color_->width());
    for (int x = 0; x < size_; ++x) {
      const Color32 c = row[x];
      if (!PictureScan::IsPaintable(c)) continue;  // stays clear
      // Takes the column's next index and advances it. The paintable test above has to match the
      // one in CountRows, or later tiles would get another tile's index.
      const uint32_t i = columnNext_[static_cast<size_t>(x)]++;
      // A tile beyond the end of the record counts as unpainted.
      if (i < painted_.size() && painted_.Get(i)) {
        out[rowStart + static_cast<size_t>(x)] = c;  // a painted tile's number's colour is its pixel's
      } else {
        const Color32 g = pictures_.GrayAt(x, row_);
        out[rowStart + static_cast<size_t>(x)] = {lighten_[g.r], lighten_[g.g], lighten_[g.b], lighten_[g.a]};
      }
    }
  }
  if (row_ < size_) return;
  // Swapping with an empty vector frees the memory, which clear() would not promise.
  std::vector<uint32_t>().swap(columnNext_);
  encoder_ = std::make_unique<PngEncoder>(snapshot_);
  phase_ = Phase::Encode;
}

bool SnapshotJob::Step() {
  switch (phase_) {
    case Phase::Count:
      if (size_ == 0) {
        error_ = "nothing to save";
        phase_ = Phase::Done;
        return false;
      }
      CountRows();
      return true;
    case Phase::Paint:
      PaintRows();
      return true;
    case Phase::Encode:
      if (encoder_->Next()) return true;
      // Still returns true, so taking the PNG and writing the file get a Step of their own.
      phase_ = Phase::Write;
      return true;
    case Phase::Write: {
      const std::vector<uint8_t> png = encoder_->Take();
      if (png.empty()) {
        error_ = "it could not be encoded: " + encoder_->error();
      } else if (FileIo::WriteResult result = FileIo::WriteAtomically(path_, png); !result.ok() && !result.replaced()) {
        error_ = "it could not be written: " + result.errorText();
      }
      encoder_.reset();
      // Released only after the encoder that was built from it.
      snapshot_ = Texture();
      phase_ = Phase::Done;
      return false;
    }
    case Phase::Done:
      break;
  }
  return false;
}

float SnapshotJob::Progress() const {
  const float rows = static_cast<float>(std::max(1, size_));
  switch (phase_) {
    case Phase::Count:
      return 0.1f * static_cast<float>(row_) / rows;
    case Phase::Paint:
      // Each phase has a fixed share of the bar. Halfway through painting gives 0.1 + 0.2 * 0.5 =
      // 0.2.
      return 0.1f + 0.2f * static_cast<float>(row_) / rows;
    case Phase::Encode:
      return 0.3f + 0.65f * encoder_->progress();
    case Phase::Write:
      return 0.95f;
    case Phase::Done:
      break;
  }
  return 1;
}

void SnapshotJob::Finish() {
  if (!error_.empty()) {
    Log::Error("Board: snapshot of '" + pictureName_ + "' not saved: " + error_);
    return;
  }
  if (onWritten_) onWritten_(pictureName_);
}

void SnapshotJob::Fail(const std::string& what) {
  Log::Error("Board: snapshot of '" + pictureName_ + "' not saved: " + what);
}

}  // namespace tesserae
