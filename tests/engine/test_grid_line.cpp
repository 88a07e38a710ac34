/*
 * Checks which unit cells a line segment passes through and in what order. A table of segments
 * goes through one parameterised test that compares the whole list of cells, and a separate test
 * covers the limit on its length.
 */
#include "engine/grid_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tesserae {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct LineCase {
  const char* name;
  Vec2 a, b;
  Cells cells;
};

class GridLineCases : public ::testing::TestWithParam<LineCase> {};

// Coordinates round down and not towards zero: y = -0.5 belongs to row -1.
TEST_P(GridLineCases, EveryCellTheSegmentTouchesInOrder) {
  const LineCase& c = GetParam();
  Cells out;
  GridLine::Supercover(c.a, c.b, out);
  EXPECT_EQ(out, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, GridLineCases,
    ::testing::Values(LineCase{"OneCell", {0.2f, 0.3f}, {0.8f, 0.9f}, {{0, 0}}},
                      LineCase{"AlongARow", {0.5f, 0.5f}, {3.5f, 0.5f}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
                      LineCase{"BackwardsDownAColumn", {1.5f, 2.5f}, {1.5f, -0.5f}, {{1, 2}, {1, 1}, {1, 0}, {1, -1}}},
                      // Shallow: every row change is a cell of its own.
                      LineCase{"Shallow", {0.5f, 0.5f}, {3.5f, 1.2f}, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
                      // Exactly through corners: both cells beside each corner.
                      LineCase{"ThroughCorners",
                               {0.5f, 0.5f},
                               {2.5f, 2.5f},
                               {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridLine, ARunawaySegmentStopsAtTheCap) {
  Cells out;
  // The segment spans a billion columns; the last argument ends the list at 100 cells.
  GridLine::Supercover({0, 0}, {1e9f, 0.5f}, out, 100);
  EXPECT_EQ(out.size(), 100u);
}

}  // namespace
}  // namespace tesserae
