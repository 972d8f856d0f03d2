#pragma once
// A scrolling list of rows in a clipped box. Rows are drawn lazily: a row's display objects
// are made (through the row-drawing callback) only when the row comes into view, and dropped
// again once it is well out of view, so a long table costs only what is on screen. A row that
// is in view when it is inserted is drawn at once.
//
// Whatever a screen keeps about a row lives in the row's data; objects drawn into a row leave
// the display when the row is dropped and are destroyed once the current event has been handled,
// so keep NodeRefs to them or ask the row whether it is drawn.

#include <any>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace veyrol::display {

class TableView;

class TableRow {
 public:
  int index() const { return index_; }  // from 1
  double height() const { return height_; }
  double top() const { return top_; }  // from the top of the first row
  std::any& data() { return data_; }
  const std::any& data() const { return data_; }
  template <typename T>
  T* dataAs() {
    return std::any_cast<T>(&data_);
  }
  bool isDrawn() const { return group_ != nullptr; }
  // The group the row is drawn into, or nullptr while it is not drawn. Its origin is the row's
  // top left corner.
  Group* group() const { return group_; }

 private:
  friend class TableView;
  // A long table holds one of these for each row, drawn or not: what rows share (their
  // colours) is held once by the table.
  int index_ = 0;
  std::uint32_t colours_ = 0;  // in the table's palette
  double top_ = 0, height_ = 0;
  std::any data_;
  // Set while drawn. The group is the table's child and is removed only by the table, which
  // clears this at once; rows and groups end with the table.
  Group* group_ = nullptr;
};

struct RowRenderEvent {
  TableView& target;
  TableRow& record;
  int row;  // from 1
  Group& rowGroup;
  double rowHeight, width;
  std::any& data;
};

struct RowTouchEvent {
  // Press when the touch begins on the row; Release when it ends there without having moved
  // further than the drag threshold; Cancelled when it turns into a drag (or swipe) or ends
  // off the table.
  enum class Phase { Press, Release, Cancelled };
  TableView& target;
  TableRow& record;
  int row;  // from 1
  Phase phase;
  std::any& data;
};

const char* rowTouchPhaseName(RowTouchEvent::Phase phase);

struct TableRowOptions {
  TableRowOptions() = default;
  TableRowOptions(double h, std::any d = {}) : height(h), data(std::move(d)) {}
  double height = 40;
  std::any data;
  std::optional<Color> rowColor, lineColor;  // the table's when absent
};

struct TableViewOptions {
  std::string id;
  double left = 0, top = 0;
  std::optional<double> width;  // the content width when absent
  double height = 300;
  std::optional<Color> backgroundColor;  // white when absent
  Color rowColor{1, 1, 1, 1};
  Color lineColor{0.88, 0.88, 0.88, 1};
  // A touch that moves further than this is a drag: it scrolls and releases no row.
  double dragThreshold = 10;
  // Rows this far beyond the visible box are drawn ahead of time.
  double preloadMargin = 0;
  // Drawn rows are dropped once they are this far out of view; absent: one table height.
  std::optional<double> keepMargin;
  std::function<void(const RowRenderEvent&)> onRowRender;
  std::function<void(const RowTouchEvent&)> onRowTouch;
};

class TableView : public Group {
 public:
  TableView(Runtime& runtime, TableViewOptions options);

  // Appends a row; it is drawn at once when it lies in view.
  TableRow& insertRow(TableRowOptions row = {});
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Row k (from 1), or nullptr.
  TableRow* row(int k);
  void forEachRow(const std::function<void(TableRow&)>& fn);
  // Drops every drawn row and draws the rows in view anew.
  void reloadData();

  // Scrolls so that the content at this distance from the first row's top stands at the
  // table's top (clamped to the content); ms > 0 moves there over that time.
  void scrollToY(double offset, double ms = 0);
  void scrollToIndex(int k, double ms = 0);
  double scrollY() const { return scrollY_; }
  double maxScrollY() const;
  double width() const { return width_; }
  double height() const { return options_.height; }
  // The height of all rows together.
  double rowsHeight() const { return rowsHeight_; }
  // How many rows have display objects now.
  int drawnRowCount() const { return static_cast<int>(drawn_.size()); }
  // The row at a point in content coordinates, or nullptr.
  TableRow* rowAt(double contentX, double contentY);
  // The row a touch last ended on (the one a screen works on), or 0.
  int selectedRow() const { return selectedRow_; }
  // One row per drawn row that shows within the table's box and has text; the selected one
  // marked.
  bool accessibleParts(std::vector<AccessiblePart>& parts) const override;
  // Row by row, a page (the rows the table's height holds) or to the first or last, over blank
  // rows (no reader has them); the row landed on is scrolled into view.
  int stepToPart(int part, PartStep step) override;

 private:
  bool onTouch(const TouchEvent& event);
  void setScroll(double offset);
  void stopScrollAnimation();
  void updateRows();
  void draw(std::size_t i);
  void undraw(std::size_t i);
  void report(int k, RowTouchEvent::Phase phase);
  std::uint32_t coloursOf(const TableRowOptions& row);

  Runtime& runtime_;
  TableViewOptions options_;
  double width_;
  RectNode* background_ = nullptr;
  Group* content_ = nullptr;
  std::deque<TableRow> rows_;
  // Each distinct (row colour, line colour) pair the rows use.
  std::vector<std::pair<Color, Color>> palette_;
  std::vector<std::size_t> drawn_;
  double rowsHeight_ = 0;
  double scrollY_ = 0;
  Subscription scrollFollow_;
  bool scrolling_ = false;
  // The touch in progress.
  int pressedRow_ = 0;
  int selectedRow_ = 0;
  bool dragging_ = false;
  double scrollAtStart_ = 0;
};

}  // namespace veyrol::display
