// The real painting screen, headless, showing one of bench_pictures.h's pictures, with
// a frame as the game runs it and the board's memory as the budgets count it.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/painting_screen.h"
#include "bench/bench_kept.h"
#include "bench/bench_pictures.h"
#include "board/board.h"
#include "engine/bit_string.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "platform/headless/headless_platform.h"
#include "services/game_state.h"

namespace tesserae::bench {

inline long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct BigScreen {
  std::string dir;
  std::unique_ptr<HeadlessPlatform> platform;
  PaintingScreen screen;
  std::shared_ptr<Texture> color;

  explicit BigScreen(int size) {
    Drop();
    Log::SetEcho(false);
    dir = (std::filesystem::temp_directory_path() / ("tesserae-bench-big-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    HeadlessOptions o;
    o.dataDir = dir;
    platform = std::make_unique<HeadlessPlatform>(o);
    screen = BuildPaintingScreen(platform->world());
    color = RandomPicture(size, 7);
    GameState::colorImage = Sprite::Create(color);
    GameState::grayImage = Sprite::Create(color);
    GameState::libraryItemName = "bench-big";
    ShowPaintingScreen(screen, true);
    Frame();
  }
  ~BigScreen() {
    screen = {};
    platform.reset();
    GameState::Reset();
    std::filesystem::remove_all(dir);
  }
  BigScreen(const BigScreen&) = delete;
  BigScreen& operator=(const BigScreen&) = delete;

  // The screen of a `size`² picture just opened and zoomed to `zoom` (the slider's
  // value), kept from the benchmark before when it showed the same: for benchmarks
  // that do not time the open and leave the board as they found it (nothing painted,
  // the zoom and the camera as they were).
  static BigScreen& Shared(int size, float zoom = 0) {
    return Keep<BigScreen>("screen-" + std::to_string(size) + "-" + std::to_string(zoom), [size, zoom] {
      auto s = std::make_shared<BigScreen>(size);
      if (zoom != 0) s->ZoomTo(zoom);
      return s;
    });
  }

  // The screen of a `size`² picture for benchmarks that paint, kept between them and
  // their repetitions and opened anew with nothing painted each time it is asked for.
  static BigScreen& Painting(int size) {
    BigScreen& s =
        Keep<BigScreen>("painting-" + std::to_string(size), [size] { return std::make_shared<BigScreen>(size); });
    if (s.painted_) s.Reopen();
    s.painted_ = true;
    return s;
  }

  // The picture opened again (the old layers gone at the end of a frame) with nothing
  // painted, or with `painted` as its saved progress, as a player resumes it.
  void Reopen(const std::optional<BitString>& painted = std::nullopt) {
    board().ResetVariables();
    board().DeleteProgress();
    if (painted) {
      platform->prefs().SetString("item_status_bench-big", "painting");
      platform->prefs().SetBits("game_progress_bench-big", *painted);
    }
    Frame();
    board().RunEnablingRoutine();
    Frame();
  }

  Board& board() { return *screen.board; }
  DrawListBuilder& builder() { return *builder_; }
  World& world() { return platform->world(); }
  // A frame as the game runs it: the step, then the draw lists.
  void Frame() {
    Step();
    builder_->Build(world());
  }
  void Step() { world().Step(platform->step()); }
  double ModelBytesPerTile() {
    return static_cast<double>(board().ModelBytes()) / static_cast<double>(board().tiles().size());
  }
  double LayerBytesPerTile() {
    return static_cast<double>(board().LayerBytes()) / static_cast<double>(board().tiles().size());
  }
  double BytesPerTile() {
    Board& b = board();
    const double picture = 2.0 * static_cast<double>(color->GetPixels32().capacity() * sizeof(Color32));
    const double all = static_cast<double>(b.ModelBytes() + b.LayerBytes() + builder_->MemoryBytes()) + picture;
    return all / static_cast<double>(b.tiles().size());
  }
  void ZoomTo(float value) {
    screen.zoomSlider->SetValue(value);
    world().Step(platform->step());
  }
  void Pan(float dx) {
    Transform& t = screen.boardCam->transform();
    Vec3 p = t.position();
    t.SetPosition({p.x + dx, p.y, p.z});
  }

 private:
  std::unique_ptr<DrawListBuilder> builder_ = std::make_unique<DrawListBuilder>();
  bool painted_ = false;  // handed out by Painting
};

}  // namespace tesserae::bench
