/*
 * Lays rows end to end in one group that slides inside a clipped box, and keeps display objects
 * only for rows near that box. Appending a row fixes its top from the running total of heights,
 * and those ordered tops let binary searches find the rows at an offset or under a finger. Drags,
 * the wheel and jumps go through setScroll, which clamps the offset, moves the group and then
 * draws or drops rows. A timed scroll works the other way round: the group moves first and the
 * offset is read back from it each frame, so it has to be stopped before anything else sets the
 * offset.
 */
#include "toolkit/table_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "display/accessible_role.h"

namespace veyrol::display {

const char* rowTouchPhaseName(RowTouchEvent::Phase phase) {
  switch (phase) {
    case RowTouchEvent::Phase::Press: return "press";
    case RowTouchEvent::Phase::Release: return "release";
    case RowTouchEvent::Phase::Cancelled: return "cancelled";
  }
  // Reached only by a value outside the enum.
  return "";
}

TableView::TableView(Runtime& runtime, TableViewOptions options)
    : runtime_(runtime), options_(std::move(options)),
      width_(options_.width.value_or(runtime.contentWidth())) {
  // Built before it joins the stage: its texts measure in the runtime's fonts from the start.
  setRootContext(&runtime.displayContext());
  setId(options_.id);
  setPosition(options_.left, options_.top);
  setClip(RectF{0, 0, width_, options_.height});
  // The background takes touches over the whole box, also below the last row.
  background_ = &add<RectNode>(width_, options_.height);
  background_->setAnchor(0, 0);
  background_->setFillColor(options_.backgroundColor.value_or(Color{1, 1, 1, 1}));
  background_->setHitTestable(true);
  // Rows keep fixed positions in this group, so a scroll changes one y and no row has to be moved.
  content_ = &add<Group>();
  setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
  // A mouse wheel or touchpad scrolls as a drag would, without touching a row.
  setScrollHandler([this](double dy) {
    if (maxScrollY() <= 0) return false;
    // A running animation would overwrite the new offset on its next frame.
    stopScrollAnimation();
    setScroll(scrollY_ + dy);
    return true;
  });
}

bool TableView::accessibleParts(std::vector<AccessiblePart>& parts) const {
  const double left = contentX(), top = contentY();
  for (std::size_t i : drawn_) {
    const TableRow& r = rows_[i];
    // The frame is cut to the visible part: with the table at 100 and scrolled by 30, a first row
    // 40 high runs from 100 to 110.
    const double y0 = std::max(top, top + r.top_ - scrollY_);
    const double y1 = std::min(top + options_.height, top + r.top_ - scrollY_ + r.height_);
    if (y1 <= y0 || !r.group()) continue;
    AccessiblePart part;
    part.role = AccessibleRole::Row;
    part.name = visibleText(*r.group());
    // A blank row says nothing and does nothing a reader could use.
    if (part.name.empty()) continue;
    part.selected = r.index_ == selectedRow_;
    part.frame = {left, y0, width_, y1 - y0};
    part.part = r.index_;
    part.rows = rowCount();
    parts.push_back(std::move(part));
  }
  // drawn_ is in drawing order, so after scrolling back up the upper rows stand last in it.
  std::sort(parts.begin(), parts.end(), [](const AccessiblePart& a, const AccessiblePart& b) { return a.part < b.part; });
  return true;
}

// Returns the row landed on, or -1 for an empty table. A part outside 1 to n is first clamped into
// it.
int TableView::stepToPart(int part, PartStep step) {
  const int n = rowCount();
  if (n == 0) return -1;
  auto showRow = [this](const TableRow& r) {
    if (r.top_ < scrollY_) scrollToY(r.top_);
    else if (r.top_ + r.height_ > scrollY_ + options_.height) scrollToY(r.top_ + r.height_ - options_.height);
  };
  auto hasText = [](const TableRow& r) { return r.group() && !visibleText(*r.group()).empty(); };
  int at = std::clamp(part, 1, n);
  int direction = 1;
  switch (step) {
    case PartStep::Previous: at -= 1, direction = -1; break;
    case PartStep::Next: at += 1; break;
    case PartStep::First: at = 1; break;
    case PartStep::Last: at = n, direction = -1; break;
    case PartStep::PageUp:
    // With a height of 100 and rows of 40, PageDown from row 1 takes rows 2 and 3 (80) and stops,
    // as a third would make 120.
    case PartStep::PageDown: {
      // As many rows as the table's height holds, from the row the focus is on.
      direction = step == PartStep::PageUp ? -1 : 1;
      double travelled = 0;
      while (at + direction >= 1 && at + direction <= n &&
             travelled + rows_[static_cast<std::size_t>(at + direction - 1)].height_ <= options_.height) {
        at += direction;
        travelled += rows_[static_cast<std::size_t>(at - 1)].height_;
      }
      // A neighbour taller than the table never fits the loop above, so step onto it anyway.
      if (travelled == 0) at += direction;
      break;
    }
  }
  // Past the ends it stays; a blank row is passed over, the way it went.
  for (int k = std::clamp(at, 1, n); k >= 1 && k <= n; k += direction) {
    TableRow& r = rows_[static_cast<std::size_t>(k - 1)];
    // Must come before the text check: scrolling draws the row, and a row without a group counts
    // as blank.
    showRow(r);
    if (hasText(r)) return k;
  }
  // No row with text lay that way, and the search has scrolled the table, so bring the starting
  // row back into view.
  if (TableRow* back = row(std::clamp(part, 1, n))) showRow(*back);
  return std::clamp(part, 1, n);
}

TableRow& TableView::insertRow(TableRowOptions options) {
  TableRow& r = rows_.emplace_back();
  r.index_ = static_cast<int>(rows_.size());
  r.top_ = rowsHeight_;
  // A negative height would break the ascending order of tops that the binary searches rely on.
  r.height_ = std::max(0.0, options.height);
  r.data_ = std::move(options.data);
  r.rowColor_ = options.rowColor.value_or(options_.rowColor);
  r.lineColor_ = options.lineColor.value_or(options_.lineColor);
  rowsHeight_ += r.height_;
  const std::size_t i = rows_.size() - 1;
  if (r.top_ < scrollY_ + options_.height + options_.preloadMargin &&
      r.top_ + r.height_ > scrollY_ - options_.preloadMargin)
    draw(i);
  return rows_[i];
}

TableRow* TableView::row(int k) {
  if (k < 1 || k > rowCount()) return nullptr;
  return &rows_[k - 1];
}

void TableView::forEachRow(const std::function<void(TableRow&)>& fn) {
  // By index: the visit may append rows, which it then visits as well.
  for (std::size_t i = 0; i < rows_.size(); ++i) fn(rows_[i]);
}

// Row data, selection and scroll offset stay; only the display objects are made anew.
void TableView::reloadData() {
  while (!drawn_.empty()) undraw(drawn_.back());
  updateRows();
}

double TableView::maxScrollY() const { return std::max(0.0, rowsHeight_ - options_.height); }

void TableView::setScroll(double offset) {
  scrollY_ = std::clamp(offset, 0.0, maxScrollY());
  content_->setY(-scrollY_);
  updateRows();
}

void TableView::stopScrollAnimation() {
  if (!scrolling_) return;
  scrolling_ = false;
  runtime_.cancelTransitions(*content_);
  scrollFollow_.cancel();
  // Takes over the position the group had reached, so the content stops where it is seen.
  setScroll(-content_->y());
}

void TableView::scrollToY(double offset, double ms) {
  stopScrollAnimation();
  // Clamped before the animation starts, so the group never slides past the last row.
  double target = std::clamp(offset, 0.0, maxScrollY());
  if (ms <= 0) {
    setScroll(target);
    return;
  }
  // The content group moves; each frame the rows that came into view are drawn.
  scrolling_ = true;
  scrollFollow_ = runtime_.onFrame([this] {
    scrollY_ = -content_->y();
    updateRows();
  });
  runtime_.transition(*content_, {.y = -target}, ms, Easing::OutQuad, [this, target] {
    scrolling_ = false;
    scrollFollow_.cancel();
    setScroll(target);
  });
}

void TableView::scrollToIndex(int k, double ms) {
  if (TableRow* r = row(k)) scrollToY(r->top_, ms);
}

TableRow* TableView::rowAt(double cx, double cy) {
  double localX = cx - contentX(), localY = cy - contentY();
  if (localX < 0 || localX > width_ || localY < 0 || localY > options_.height) return nullptr;
  double y = localY + scrollY_;
  // Finds the first row whose bottom lies below y. A shared edge belongs to the lower row: with
  // rows of 40, y = 40 gives row 2.
  auto it = std::partition_point(rows_.begin(), rows_.end(),
                                 [y](const TableRow& r) { return r.top_ + r.height_ <= y; });
  if (it == rows_.end() || y < it->top_) return nullptr;
  return &*it;
}

void TableView::updateRows() {
  if (rows_.empty()) return;
  const double viewTop = scrollY_, viewBottom = scrollY_ + options_.height;
  // At height 300 and offset 1000 the default keeps rows between 700 and 1600. A keepMargin below
  // preloadMargin would drop and redraw the rows between the two at every update.
  const double keep = options_.keepMargin.value_or(options_.height);
  // Drop what has gone well out of view.
  for (std::size_t n = drawn_.size(); n-- > 0;) {
    // Walked from the back because undraw erases the entry from drawn_.
    const TableRow& r = rows_[drawn_[n]];
    if (r.top_ + r.height_ < viewTop - keep || r.top_ > viewBottom + keep) undraw(drawn_[n]);
  }
  // Draw what is in view, top to bottom.
  const double from = viewTop - options_.preloadMargin, to = viewBottom + options_.preloadMargin;
  auto first = std::partition_point(rows_.begin(), rows_.end(),
                                    [from](const TableRow& r) { return r.top_ + r.height_ <= from; });
  for (std::size_t i = static_cast<std::size_t>(first - rows_.begin()); i < rows_.size() && rows_[i].top_ < to; ++i)
    if (!rows_[i].isDrawn()) draw(i);
}

void TableView::draw(std::size_t i) {
  TableRow& r = rows_[i];
  Group& g = content_->add<Group>();
  g.setPosition(0, r.top_);
  // A row shows within its own height: a text of several lines never reaches the next rows.
  g.setClip(RectF{0, 0, width_, r.height_});
  auto& bg = g.add<RectNode>(width_, r.height_);
  bg.setAnchor(0, 0);
  bg.setFillColor(r.rowColor_);
  auto& line = g.add<RectNode>(width_, 1);
  // Anchored by its bottom edge, so in a row 40 high the line fills 39 to 40 and stays inside the
  // clip.
  line.setAnchor(0, 1);
  line.setPosition(0, r.height_);
  line.setFillColor(r.lineColor_);
  r.group_ = g.refAs<Group>();
  // Recorded before the callback runs, so an update set off from there finds the row drawn and
  // does not draw it twice.
  drawn_.push_back(i);
  if (options_.onRowRender)
    options_.onRowRender(RowRenderEvent{*this, r, r.index_, g, r.height_, width_, r.data_});
}

void TableView::undraw(std::size_t i) {
  TableRow& r = rows_[i];
  std::erase(drawn_, i);
  // Deferred: the row may hold the object whose touch is being handled.
  if (Group* g = r.group_.get()) g->removeSelf();
  r.group_ = {};
}

void TableView::report(int k, RowTouchEvent::Phase phase) {
  TableRow* r = row(k);
  if (!r || !options_.onRowTouch) return;
  options_.onRowTouch(RowTouchEvent{*this, *r, k, phase, r->data_});
}

bool TableView::onTouch(const TouchEvent& event) {
  // A row callback may destroy the table; this reference tells whether members may still be used
  // afterwards.
  auto alive = refAs<TableView>();
  switch (event.phase) {
    case TouchEvent::Phase::Began: {
      stopScrollAnimation();
      dragging_ = false;
      scrollAtStart_ = scrollY_;
      TableRow* r = rowAt(event.x, event.y);
      pressedRow_ = r ? r->index_ : 0;
      if (pressedRow_) report(pressedRow_, RowTouchEvent::Phase::Press);
      break;
    }
    case TouchEvent::Phase::Moved: {
      double dy = event.y - event.yStart, dx = event.x - event.xStart;
      if (!dragging_ && (std::abs(dy) > options_.dragThreshold || std::abs(dx) > options_.dragThreshold)) {
        dragging_ = true;
        // Cleared before reporting, so the end of the touch does not report the row again.
        int k = std::exchange(pressedRow_, 0);
        if (k) report(k, RowTouchEvent::Phase::Cancelled);
        if (!alive) return true;
      }
      // Measured from the start of the touch, so clamping at an end adds up no error: from 100, a
      // dy of -30 gives 130. Sideways movement starts a drag but scrolls nothing.
      if (dragging_) setScroll(scrollAtStart_ - dy);
      break;
    }
    case TouchEvent::Phase::Ended:
    case TouchEvent::Phase::Cancelled: {
      int k = std::exchange(pressedRow_, 0);
      dragging_ = false;
      // Nothing to draw: the screens show the choice themselves.
      if (k && event.phase == TouchEvent::Phase::Ended && event.inside) selectedRow_ = k;
      // State is settled before the callback, which can already read the new selection, and no
      // member is used after it.
      if (k)
        report(k, event.phase == TouchEvent::Phase::Ended && event.inside ? RowTouchEvent::Phase::Release
                                                                          : RowTouchEvent::Phase::Cancelled);
      break;
    }
  }
  return true;
}

}  // namespace veyrol::display
