#include "engine/texture_tiles.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_list.h"

namespace tesserae {

void TextureTiles::AddLevel(DrawListBuilder& builder, const MipTexture& levels, int k, Rect worldRect, Color color,
                            Rect worldView) {
  if (k < 0 || k >= levels.levelCount()) return;
  const std::shared_ptr<Texture>& level = levels.level(k);
  if (!Tiled(*level)) {
    builder.AddWorldQuad(worldRect, color, level);
    return;
  }
  int standIn = k + 1;
  while (standIn < levels.levelCount() && Tiled(*levels.level(standIn))) ++standIn;
  const std::shared_ptr<Texture>& coarse = standIn < levels.levelCount() ? levels.level(standIn) : nullptr;
  // The level above, when tiled too: its tiles are often held (a zoom passes through it).
  const std::shared_ptr<Texture>& above = k + 1 < standIn ? levels.level(k + 1) : nullptr;
  const int w = level->width(), h = level->height();
  const float tw = worldRect.width / static_cast<float>(w), th = worldRect.height / static_cast<float>(h);
  if (!(tw > 0) || !(th > 0)) return;
  // The texels in view, then the tiles that hold them.
  auto texel = [](float v, float size, int count) {
    return static_cast<int>(std::clamp(std::floor(v / size), 0.f, static_cast<float>(count - 1)));
  };
  if (worldView.x > worldRect.xMax() || worldView.y > worldRect.yMax() || worldView.xMax() < worldRect.x ||
      worldView.yMax() < worldRect.y)
    return;
  const int tx0 = texel(worldView.x - worldRect.x, tw, w) / kTileTexels;
  const int tx1 = texel(worldView.xMax() - worldRect.x, tw, w) / kTileTexels;
  const int ty0 = texel(worldView.y - worldRect.y, th, h) / kTileTexels;
  const int ty1 = texel(worldView.yMax() - worldRect.y, th, h) / kTileTexels;
  // A tile's edges from the texel index it falls on, so neighbours share them exactly.
  auto edgeX = [&](int x) { return worldRect.x + static_cast<float>(x) * tw; };
  auto edgeY = [&](int y) { return worldRect.y + static_cast<float>(y) * th; };
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      const int x = tx * kTileTexels, y = ty * kTileTexels;
      const int x1 = std::min(w, x + kTileTexels), y1 = std::min(h, y + kTileTexels);
      builder.AddWorldTile({edgeX(x), edgeY(y)}, {edgeX(x1), edgeY(y1)}, color, level, {x, y, x1 - x, y1 - y}, coarse,
                           standIn - k, above);
    }
}

}  // namespace tesserae
