// The table view: lazy drawing, rows drawn at insertion when in view, row touches with their
// phases, drag scrolling, visiting rows in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engines/headless/headless_engine.h"
#include "tests/support/headless_rig.h"
#include "toolkit/table_view.h"

namespace veyrol {
namespace {

using display::RowRenderEvent;
using display::RowTouchEvent;
using display::TableRow;
using display::TableView;
using display::TableViewOptions;
using Phase = display::TouchEvent::Phase;

// The data given to a row. The renderer stores a reference to the text node it made, and that
// reference tests false once the node is gone.
struct Entry {
  std::string key;
  display::NodeRef<display::TextNode> text;
};

// A table 200 high at y = 50: with rows 40 high, rows 1 to 5 are in view at the top.
class TableViewTest : public ::testing::Test, protected test::HeadlessRig {
 protected:
  static constexpr double kTop = 50, kHeight = 200, kRow = 40;

  TableViewTest() {
    TableViewOptions o;
    o.id = "table";
    o.top = kTop;
    o.height = kHeight;
    o.onRowRender = [this](const RowRenderEvent& e) {
      rendered.push_back(e.row);
      EXPECT_DOUBLE_EQ(e.width, 320);
      EXPECT_DOUBLE_EQ(e.rowHeight, e.record.height());
      // The pointer form of any_cast yields null for other data, so rows inserted with empty data
      // are rendered without a text. The pointer leads into the row's own data, which is how tests
      // later find the text through dataAs.
      if (auto* entry = std::any_cast<Entry>(&e.data)) {
        auto& t = e.rowGroup.add<display::TextNode>(entry->key, display::TextStyle{"system", 14});
        t.setAnchor(0, 0.5);
        t.setPosition(10, e.rowHeight / 2);
        entry->text = t.refAs<display::TextNode>();
      }
    };
    // Turns each row touch into a short line such as "press 2", so a whole sequence can be
    // compared at once.
    o.onRowTouch = [this](const RowTouchEvent& e) {
      touches.push_back(std::string(display::rowTouchPhaseName(e.phase)) + " " + std::to_string(e.row));
    };
    table = &runtime.stage().add<TableView>(runtime, o);
  }

  // Keys count from 1 like the row indexes, so row 3 holds "key3".
  void fill(int n) {
    for (int i = 1; i <= n; ++i) table->insertRow({kRow, Entry{"key" + std::to_string(i), {}}});
  }
  // Content y of the middle of row k as the table shows it now.
  double rowMiddle(int k) const { return kTop + (k - 1) * kRow + kRow / 2 - table->scrollY(); }
  // Reads the drawn state from the rows themselves, whereas rendered records the calls to the
  // renderer; a row that stays drawn appears here without a new render.
  std::vector<int> drawnRows() {
    std::vector<int> out;
    table->forEachRow([&out](TableRow& r) {
      if (r.isDrawn()) out.push_back(r.index());
    });
    return out;
  }

  TableView* table = nullptr;
  std::vector<int> rendered;
  std::vector<std::string> touches;
};

TEST_F(TableViewTest, RowsInViewAreDrawnAtInsertionInOrder) {
  for (int i = 1; i <= 3; ++i) {
    table->insertRow({kRow, Entry{"key" + std::to_string(i), {}}});
    // No time is advanced between insertion and check, so the drawing has to happen inside
    // insertRow.
    EXPECT_EQ(rendered.size(), static_cast<std::size_t>(i)) << "row " << i << " drawn by its insertion";
  }
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3}));
  TableRow* third = table->row(3);
  ASSERT_TRUE(third && third->isDrawn());
  // Two rows of 40 lie above the third, which puts its top at 50 + 80 = 130.
  EXPECT_DOUBLE_EQ(third->group()->contentY(), kTop + 2 * kRow);
  auto* entry = third->dataAs<Entry>();
  ASSERT_TRUE(entry && entry->text);
  EXPECT_EQ(entry->text->text(), "key3");
}

TEST_F(TableViewTest, OnlyRowsInViewAreDrawn) {
  fill(10000);
  EXPECT_EQ(table->rowCount(), 10000);
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(table->drawnRowCount(), 5);
  EXPECT_DOUBLE_EQ(table->rowsHeight(), 10000 * kRow);

  // Far down: the rows there are drawn, the first ones are dropped.
  rendered.clear();
  // 200000 / 40 = 5000 rows lie above the view, so it starts with row 5001. Row 5006 would start
  // at 200200, just where the view ends, and is not drawn.
  table->scrollToY(200000);
  EXPECT_EQ(rendered, (std::vector<int>{5001, 5002, 5003, 5004, 5005}));
  EXPECT_EQ(drawnRows(), (std::vector<int>{5001, 5002, 5003, 5004, 5005}));
  EXPECT_FALSE(table->row(1)->isDrawn());
  EXPECT_EQ(table->row(1)->group(), nullptr);
  // The row loses its group at once, but its text reference is checked only after the engine has
  // had a turn.
  engine.advance(runtime, 0);
  EXPECT_FALSE(table->row(1)->dataAs<Entry>()->text) << "objects of a dropped row are gone";

  // To the end: clamped so that the last row stands at the bottom.
  table->scrollToY(1e9);
  // 400000 - 200 = 399800, which is the top of row 9996, so exactly five rows fill the view.
  EXPECT_DOUBLE_EQ(table->scrollY(), 10000 * kRow - kHeight);
  EXPECT_EQ(drawnRows(), (std::vector<int>{9996, 9997, 9998, 9999, 10000}));

  // Back to the top: row 1 is drawn anew from its data.
  rendered.clear();
  table->scrollToY(0);
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(table->row(1)->dataAs<Entry>()->text->text(), "key1");
}

TEST_F(TableViewTest, RowsNearTheViewAreKeptWhileScrollingALittle) {
  fill(100);
  table->scrollToY(100);  // rows 3 to 8 in view
  // The view covers 100 to 300. Rows 1 and 2 have left it, yet stay drawn because they are close.
  EXPECT_EQ(drawnRows(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  rendered.clear();
  // The view now covers 60 to 260, that is rows 2 to 7, all of them still drawn from before.
  table->scrollToY(60);
  EXPECT_TRUE(rendered.empty()) << "still drawn, not drawn again";
  table->scrollToY(2000);
  // The view starts at row 51 here. The limit of 40 leaves room for rows kept just above it
  // without fixing how many there are.
  for (int k : drawnRows()) EXPECT_GE(k, 40) << "rows far above were dropped";
}

// A press is followed by either a release or a cancel. Moving by (3, 4) still counts as a tap,
// while a real drag cancels the row's touch, even when it is horizontal or the table cannot scroll
// that way. In the upward drag the table scrolls the full 50 units, including the first step.
TEST_F(TableViewTest, TouchPhases) {
  fill(20);
  struct Case {
    const char* name;
    std::vector<std::pair<Phase, std::pair<double, double>>> touch;
    std::vector<std::string> expected;
    double scroll;
  };
  // Taken once with the table at the top: 50 + 40 + 20 = 110.
  const double x = 100, y2 = rowMiddle(2);
  const Case cases[] = {
      {"tap", {{Phase::Began, {x, y2}}, {Phase::Ended, {x, y2}}}, {"press 2", "release 2"}, 0},
      {"small move stays a tap",
       {{Phase::Began, {x, y2}}, {Phase::Moved, {x + 3, y2 + 4}}, {Phase::Ended, {x + 3, y2 + 4}}},
       {"press 2", "release 2"},
       0},
      {"released off the table", {{Phase::Began, {x, y2}}, {Phase::Ended, {x, 400}}}, {"press 2", "cancelled 2"}, 0},
      {"drag up scrolls",
       {{Phase::Began, {x, y2}}, {Phase::Moved, {x, y2 - 30}}, {Phase::Moved, {x, y2 - 50}}, {Phase::Ended, {x, y2 - 50}}},
       {"press 2", "cancelled 2"},
       50},
      {"horizontal swipe", {{Phase::Began, {x, y2}}, {Phase::Moved, {x + 60, y2}}, {Phase::Ended, {x + 60, y2}}},
       {"press 2", "cancelled 2"},
       0},
      {"drag down at the top stays at the top",
       {{Phase::Began, {x, y2}}, {Phase::Moved, {x, y2 + 80}}, {Phase::Ended, {x, y2 + 80}}},
       {"press 2", "cancelled 2"},
       0},
      {"cancelled by the system", {{Phase::Began, {x, y2}}, {Phase::Cancelled, {x, y2}}}, {"press 2", "cancelled 2"}, 0},
      {"below the last row: no row", {{Phase::Began, {x, 20}}, {Phase::Ended, {x, 20}}}, {}, 0},
  };
  for (const Case& c : cases) {
    touches.clear();
    // The upward drag leaves the table at 50, and y2 points at row 2 only when the scroll is 0.
    table->scrollToY(0);
    for (auto& [phase, at] : c.touch) runtime.touch(phase, at.first, at.second);
    EXPECT_EQ(touches, c.expected) << c.name;
    EXPECT_DOUBLE_EQ(table->scrollY(), c.scroll) << c.name;
  }
}

TEST_F(TableViewTest, TouchBelowTheLastRowHitsNoRow) {
  fill(2);
  // Two rows fill 80 units, so 150 lies inside the table's box but beneath its rows.
  runtime.touch(Phase::Began, 100, kTop + 150);
  runtime.touch(Phase::Ended, 100, kTop + 150);
  EXPECT_TRUE(touches.empty());
}

TEST_F(TableViewTest, DragScrollsAndDrawsTheRowsComingIntoView) {
  fill(50);
  const double x = 100;
  // 240 on the display is 190 in the content, which falls in row 5 (160 to 200).
  runtime.touch(Phase::Began, x, 240);
  runtime.touch(Phase::Moved, x, 160);
  EXPECT_DOUBLE_EQ(table->scrollY(), 80);
  // At scroll 80 the view ends at 280, the bottom of row 7. The row must be drawn during the drag,
  // before the finger lifts.
  EXPECT_TRUE(table->row(7)->isDrawn());
  runtime.touch(Phase::Moved, x, 100);
  runtime.touch(Phase::Ended, x, 100);
  EXPECT_DOUBLE_EQ(table->scrollY(), 140);
  EXPECT_EQ(touches, (std::vector<std::string>{"press 5", "cancelled 5"})) << "no release after a drag";

  // The next tap hits the row now under the finger.
  touches.clear();
  double y = kTop + 10;  // 10 below the table's top: content 150, row 4
  runtime.touch(Phase::Began, x, y);
  runtime.touch(Phase::Ended, x, y);
  EXPECT_EQ(touches, (std::vector<std::string>{"press 4", "release 4"}));
}

TEST_F(TableViewTest, TouchesOutsideTheClippedBoxDoNotReachTheRows) {
  fill(50);  // rows go on far below the box, clipped
  // 20 units under the box the content would be at 220, in row 6, so only the clipping keeps this
  // touch from a row.
  runtime.touch(Phase::Began, 100, kTop + kHeight + 20);
  runtime.touch(Phase::Ended, 100, kTop + kHeight + 20);
  EXPECT_TRUE(touches.empty());
}

TEST_F(TableViewTest, AnimatedScrollDrawsRowsOnTheWay) {
  fill(100);
  // The second argument is the duration in ms; the two advances of 150 below make up the whole of
  // it.
  table->scrollToY(400, 300);
  engine.advance(runtime, 150);
  EXPECT_GT(table->scrollY(), 0);
  EXPECT_LT(table->scrollY(), 400);
  engine.advance(runtime, 150);
  EXPECT_DOUBLE_EQ(table->scrollY(), 400);
  // At 400 the view covers rows 11 to 15. No further scroll call was made, so the animation itself
  // has to draw them.
  for (int k = 11; k <= 15; ++k) EXPECT_TRUE(table->row(k)->isDrawn()) << k;
  EXPECT_DOUBLE_EQ(table->row(11)->group()->contentY(), kTop);
}

TEST_F(TableViewTest, TouchStopsAnAnimatedScroll) {
  fill(100);
  table->scrollToY(2000, 1000);
  engine.advance(runtime, 100);
  // The position reached after a tenth of the duration, which the touch must freeze.
  double there = table->scrollY();
  runtime.touch(Phase::Began, 100, 100);
  runtime.touch(Phase::Ended, 100, 100);
  // Longer than the 900 ms the animation had left, so a scroll that went on would have ended far
  // from here.
  engine.advance(runtime, 2000);
  EXPECT_NEAR(table->scrollY(), there, 1e-9);
}

TEST_F(TableViewTest, ForEachRowVisitsInOrderWithTheirData) {
  fill(30);
  std::vector<int> order;
  table->forEachRow([&order](TableRow& r) {
    order.push_back(r.index());
    // Most of these rows are not drawn yet, and the change goes into their stored data.
    r.dataAs<Entry>()->key += "!";
  });
  ASSERT_EQ(order.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(order[i], i + 1);
  EXPECT_EQ(table->row(30)->dataAs<Entry>()->key, "key30!");
  // Data changed while a row was not drawn shows when it is drawn.
  table->scrollToIndex(26);
  EXPECT_EQ(table->row(30)->dataAs<Entry>()->text->text(), "key30!");
}

TEST_F(TableViewTest, RowsOfDifferentHeights) {
  for (double h : {20.0, 60.0, 100.0, 30.0, 50.0}) table->insertRow({h, {}});
  // 20 + 60 + 100 = 180.
  EXPECT_DOUBLE_EQ(table->row(4)->top(), 180);
  // Row 4 starts at 180, in view; row 5 starts at 210, below the 200-high box.
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3, 4}));
  table->scrollToY(10);  // the box ends where row 5 starts
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3, 4}));
  // One unit of row 5 shows now, which is enough to draw it. A row that only touches the edge is
  // not drawn.
  table->scrollToY(11);
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TableViewTest, RowHitByPointUsesScroll) {
  fill(40);
  table->scrollToY(95);
  TableRow* r = table->rowAt(5, kTop + 1);  // content 96: row 3
  ASSERT_TRUE(r);
  EXPECT_EQ(r->index(), 3);
  // One unit above the box there is no row, although the content scrolled to that height belongs
  // to row 3.
  EXPECT_EQ(table->rowAt(5, kTop - 1), nullptr);
}

TEST_F(TableViewTest, RemovingTheTableInARowTouchIsSafe) {
  fill(10);
  TableViewOptions o;
  o.height = 200;
  TableView* doomed = nullptr;
  // Captured by reference because the table does not exist yet when the handler is made; the
  // pointer is set below, before any touch.
  o.onRowTouch = [&doomed](const RowTouchEvent& e) {
    if (e.phase == RowTouchEvent::Phase::Press) doomed->removeSelf();
  };
  // The fixture's own table goes first, so that an empty stage at the end proves the other one was
  // removed.
  table->removeSelf();
  doomed = &runtime.stage().add<TableView>(runtime, o);
  doomed->insertRow({40, {}});
  // The table is removed from inside its own touch handling; the release that follows then arrives
  // with the table already off the stage.
  runtime.touch(Phase::Began, 10, 10);
  runtime.touch(Phase::Ended, 10, 10);
  EXPECT_EQ(runtime.stage().size(), 0u);
}

}  // namespace
}  // namespace veyrol
