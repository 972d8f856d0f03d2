#include "engines/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QHash>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/text_boundaries.h"
#include "engines/qt/qml_bridges.h"
#include "engines/qt/stage_item.h"
#include "runtime/accessibility.h"
#include "runtime/focus_ring.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {

// Marks the Quick Controls items that are the app's native fields.
constexpr const char* kFieldMark = "veyrolField";

QAccessible::Role qtRole(display::AccessibleRole role) {
  switch (role) {
    case display::AccessibleRole::Title: return QAccessible::Heading;
    case display::AccessibleRole::Text: return QAccessible::StaticText;
    case display::AccessibleRole::Button: return QAccessible::Button;
    case display::AccessibleRole::PageTab: return QAccessible::PageTab;
    case display::AccessibleRole::CheckBox: return QAccessible::CheckBox;
    case display::AccessibleRole::RadioButton: return QAccessible::RadioButton;
    case display::AccessibleRole::Row: return QAccessible::Row;
    case display::AccessibleRole::Field: return QAccessible::EditableText;
  }
  return QAccessible::StaticText;
}

// Qt hands the id of the interface made last to the next one as soon as that id is free, and a
// screen reader keeps what it learnt of an id (its role): a new title read as the alert that had
// its id. Before an interface goes, a placeholder takes the next id, and goes itself once the
// event loop turns, so the freed id is never the one handed out next.
class PlaceholderAccessible : public QAccessibleInterface {
 public:
  bool isValid() const override { return false; }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text) const override { return {}; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::NoRole; }
  QAccessible::State state() const override { return {}; }
};

void keepIdsUnique() {
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(new PlaceholderAccessible);
  QTimer::singleShot(0, qApp, [id] { QAccessible::deleteAccessibleInterface(id); });
}

class StageAccessible;

// One described object of the display list. It keeps its identity (widget and part) while the
// display list changes, and is dropped when the object leaves the screen.
class ElementAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleTableCellInterface {
 public:
  ElementAccessible(StageAccessible* stage, display::AccessibleElement element)
      : stage_(stage), element_(std::move(element)) {}

  // Valid until the stage drops it, even once its object has left the display: what it answers
  // is its own copy, and its removal must still reach a listening reader.
  bool isValid() const override { return valid_; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? QString::fromStdString(element_.name) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return qtRole(element_.role); }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface && display::isPressable(element_.role))
      return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TextInterface && isText()) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::TableCellInterface && group_ && element_.role == display::AccessibleRole::Row)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // A row as a cell of its table, a table of one column: its place among all the table's rows.
  bool isSelected() const override { return element_.selected; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return 0; }
  int rowIndex() const override { return element_.part - 1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return group_; }

  // A title or a text reads as its name through the text interface too: Orca 48 speaks a
  // heading's text, not its name (it said only "heading").
  bool isText() const {
    return element_.role == display::AccessibleRole::Title || element_.role == display::AccessibleRole::Text;
  }
  QString text(int start, int end) const override {
    const QString v = QString::fromStdString(element_.name);
    start = std::clamp(start, 0, static_cast<int>(v.size()));
    end = end < 0 ? static_cast<int>(v.size()) : std::clamp(end, start, static_cast<int>(v.size()));
    return v.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(QString::fromStdString(element_.name).size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

  QStringList actionNames() const override {
    if (!display::isPressable(element_.role)) return {};
    if (element_.role == display::AccessibleRole::CheckBox) return {pressAction(), toggleAction()};
    return {pressAction()};
  }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  const display::AccessibleElement& element() const { return element_; }
  void update(display::AccessibleElement element) { element_ = std::move(element); }
  void invalidate() { valid_ = false; }
  void setGroup(QAccessibleInterface* group) { group_ = group; }

 private:
  StageAccessible* stage_;
  display::AccessibleElement element_;
  QAccessibleInterface* group_ = nullptr;  // the tab list or grouping it is in, if any
  bool valid_ = true;
};

// The parts of one widget that form a group: a tab bar's tabs as a page tab list, a selector's
// segments as a grouping named by the widget, so a reader says "2 of 6" and the group's name.
class GroupAccessible : public QAccessibleInterface {
 public:
  GroupAccessible(StageAccessible* stage, const display::Node* owner, QAccessible::Role role, QString name)
      : stage_(stage), owner_(owner), role_(role), name_(std::move(name)) {}
  bool isValid() const override { return stage_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < static_cast<int>(members_.size()) ? members_[index] : nullptr;
  }
  int childCount() const override { return static_cast<int>(members_.size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (members_[i] == child) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (auto* m : members_)
      if (m->rect().contains(x, y)) return m;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? name_ : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    QRect r;
    for (auto* m : members_) r = r.united(m->rect());
    return r;
  }
  QAccessible::Role role() const override { return role_; }
  QAccessible::State state() const override { return {}; }
  const display::Node* owner() const { return owner_; }
  std::vector<QAccessibleInterface*>& members() { return members_; }
  void orphan() { stage_ = nullptr; }

 protected:
  StageAccessible* stage_;
  const display::Node* owner_;
  QAccessible::Role role_;
  QString name_;
  std::vector<QAccessibleInterface*> members_;
};

// A table's rows as one table of one column: its rows are all the rows the table has, those in
// view its children, so a reader says "row 150 of 201" and moves among them by the keys.
class TableAccessible : public GroupAccessible, public QAccessibleTableInterface {
 public:
  using GroupAccessible::GroupAccessible;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
  }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (column != 0) return nullptr;
    for (auto* m : members_) {
      auto* cell = static_cast<QAccessibleTableCellInterface*>(m->interface_cast(QAccessible::TableCellInterface));
      if (cell && cell->rowIndex() == row) return m;
    }
    return nullptr;
  }
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> out;
    for (auto* m : members_)
      if (m->state().selected) out.push_back(m);
    return out;
  }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override { return 1; }
  int rowCount() const override { return rows_; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> out;
    for (auto* m : selectedCells())
      if (auto* cell = static_cast<QAccessibleTableCellInterface*>(m->interface_cast(QAccessible::TableCellInterface)))
        out.push_back(cell->rowIndex());
    return out;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return selectedRows().contains(row); }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}
  void setRows(int rows) { rows_ = rows; }

 private:
  int rows_ = 0;
};

// The screen's status, a polite notification: a change of the status line on the same screen
// (a search's result, a save, a row chosen) is read out as it shows, while the reader's focus
// stays on the control the keyboard is on.
class StatusAccessible : public QAccessibleInterface {
 public:
  explicit StatusAccessible(StageAccessible* stage) : stage_(stage) {}
  bool isValid() const override { return stage_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return rect_; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }
  void show(const QString& text, const QRect& rect) {
    text_ = text;
    rect_ = rect;
  }
  void orphan() { stage_ = nullptr; }

 private:
  StageAccessible* stage_;
  QString text_;
  QRect rect_;
};

class StageAccessible : public QAccessibleObject {
 public:
  explicit StageAccessible(StageItem* stage) : QAccessibleObject(stage), stage_(stage) {
    // While a screen reader listens, it hears of objects that come, go or change as they do,
    // not only when it next asks.
    changes_ = QObject::connect(stage, &StageItem::displayChanged, stage, [this] {
      if (QAccessible::isActive()) refresh();
    });
  }
  ~StageAccessible() override {
    QObject::disconnect(changes_);
    dropAll();
    if (status_) {
      keepIdsUnique();
      status_->orphan();
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(status_));
    }
  }

  StageItem* stage() const { return stage_.data(); }
  QWindow* window() const override { return stage_ ? stage_->window() : nullptr; }
  QAccessibleInterface* parent() const override {
    return stage_ && stage_->window() ? QAccessible::queryAccessibleInterface(stage_->window()) : nullptr;
  }
  // The described objects (a group's parts inside their group), then the status once one has
  // been told.
  QAccessibleInterface* child(int index) const override {
    refresh();
    const int n = static_cast<int>(top_.size());
    if (index == n && status_) return status_;
    return index >= 0 && index < n ? top_[index] : nullptr;
  }
  int childCount() const override {
    refresh();
    return static_cast<int>(top_.size()) + (status_ ? 1 : 0);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    refresh();
    for (std::size_t i = 0; i < top_.size(); ++i)
      if (top_[i] == child) return static_cast<int>(i);
    if (child && child == status_) return static_cast<int>(top_.size());
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    refresh();
    for (auto it = top_.rbegin(); it != top_.rend(); ++it)
      if ((*it)->rect().contains(x, y)) return (*it)->childAt(x, y) ? (*it)->childAt(x, y) : *it;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && stage_ && stage_->window() ? stage_->window()->title() : QString();
  }
  QRect rect() const override {
    if (!stage_) return {};
    QPointF topLeft = stage_->mapToGlobal(QPointF(0, 0));
    return QRect(topLeft.toPoint(), QSize(static_cast<int>(stage_->width()), static_cast<int>(stage_->height())));
  }
  QAccessible::Role role() const override { return QAccessible::Client; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = !stage_ || !stage_->isVisible();
    return s;
  }

  // A frame in content units, in screen pixels.
  QRect toScreen(const platform::RectF& r) const {
    if (!stage_) return {};
    const double k = stage_->scale();
    QPointF a = stage_->mapToGlobal(QPointF(r.x * k, r.y * k));
    QPointF b = stage_->mapToGlobal(QPointF((r.x + r.width) * k, (r.y + r.height) * k));
    return QRectF(a, b).toAlignedRect();
  }
  bool isFocused(const display::AccessibleElement& e) const {
    display::Runtime* runtime = stage_ ? stage_->runtime() : nullptr;
    if (!runtime) return false;
    auto current = runtime->focus().current();
    return current && current->sameObject(e);
  }
  void press(const display::AccessibleElement& e) {
    // Later, from the event loop, as a touch arrives: never inside the assistive call.
    QPointer<StageItem> stage = stage_;
    display::AccessibleElement target = e;
    QTimer::singleShot(0, stage_, [stage, target] {
      display::Runtime* runtime = stage ? stage->runtime() : nullptr;
      if (!runtime) return;
      auto elements =
          display::describeDisplay(runtime->stage(), {0, 0, runtime->contentWidth(), runtime->contentHeight()});
      for (auto& now : elements)
        if (now.sameObject(target)) {
          display::pressElement(runtime->inputRouter(), now);
          return;
        }
    });
  }
  ElementAccessible* reading() const { return reading_; }
  void stopReading() { reading_ = nullptr; }
  ElementAccessible* find(const display::AccessibleElement& e) const {
    refresh();
    for (auto* c : children_)
      if (c->element().sameObject(e)) return c;
    return nullptr;
  }

 private:
  void refresh() const {
    display::Runtime* runtime = stage_ ? stage_->runtime() : nullptr;
    if (!runtime) {
      const_cast<StageAccessible*>(this)->dropAll();
      return;
    }
    if (runtime->displayRevision() == revision_ && !children_.empty()) return;
    revision_ = runtime->displayRevision();
    auto elements =
        display::describeDisplay(runtime->stage(), {0, 0, runtime->contentWidth(), runtime->contentHeight()});
    // A native field is read through its own item, beside the stage.
    std::erase_if(elements, [](const display::AccessibleElement& e) { return e.role == display::AccessibleRole::Field; });
    std::vector<ElementAccessible*> next, created;
    ElementAccessible* announce = nullptr;
    std::vector<std::pair<ElementAccessible*, QAccessible::State>> changedState;
    std::vector<ElementAccessible*> renamed;
    const display::AccessibleElement* status = nullptr;
    ElementAccessible* newTitle = nullptr;
    // A button relabelled on the same screen (About's credit line), with the texts that came
    // with it: told as the status is, the reader's focus left where it is.
    ElementAccessible* relabelled = nullptr;
    std::vector<ElementAccessible*> newTexts;
    std::string tab;
    for (const auto& e : elements)
      if (e.role == display::AccessibleRole::PageTab && e.selected) tab = e.name;
    // The same screen while the tab chosen is the one its title came with.
    const bool sameScreen = !tab.empty() && tab == titleTab_;
    std::vector<ElementAccessible*> old = std::move(children_);
    for (auto& e : elements) {
      ElementAccessible* kept = nullptr;
      for (auto*& o : old)
        if (o && o->element().sameObject(e)) {
          kept = o;
          o = nullptr;
          break;
        }
      if (kept) {
        const bool newName = kept->element().name != e.name;
        // The title renamed on the same screen: the screen's status line.
        if (newName && e.role == display::AccessibleRole::Title) status = &kept->element();
        if (newName && e.role == display::AccessibleRole::Button && sameScreen) relabelled = kept;
        const QAccessible::State before = kept->state();
        kept->update(std::move(e));
        if (newName) renamed.push_back(kept);
        if (QAccessible::State changed = stateChanges(before, kept->state());
            changed.checked || changed.selected || changed.pressed) {
          changedState.emplace_back(kept, changed);
          // A row just chosen (by touch or by key) is read out.
          if (kept->element().role == display::AccessibleRole::Row && kept->element().selected) announce = kept;
        }
      } else {
        kept = new ElementAccessible(const_cast<StageAccessible*>(this), std::move(e));
        QAccessible::registerAccessibleInterface(kept);
        created.push_back(kept);
        // A new title is a new screen: the reader is sent to it. On the same screen (the tab
        // chosen unchanged) it is the status line, rebuilt.
        if (kept->element().role == display::AccessibleRole::Title && !announce) newTitle = kept;
        if (kept->element().role == display::AccessibleRole::Text) newTexts.push_back(kept);
      }
      next.push_back(kept);
    }
    children_ = std::move(next);
    std::vector<GroupAccessible*> madeGroups, goneGroups;
    regroup(madeGroups, goneGroups);
    if (newTitle && sameScreen) {
      status = &newTitle->element();
    } else if (newTitle && !announce) {
      announce = newTitle;
      titleTab_ = tab;
    }
    // Told once the list is whole again: a listener may ask for it while it hears.
    for (auto* o : old)
      if (o) {
        QAccessibleEvent gone(o, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        release(o);
      }
    for (auto* g : goneGroups) {
      QAccessibleEvent gone(g, QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&gone);
      releaseGroup(g);
    }
    for (auto* g : madeGroups) {
      QAccessibleEvent came(g, QAccessible::ObjectCreated);
      QAccessible::updateAccessibility(&came);
    }
    for (auto* c : created) {
      QAccessibleEvent came(c, QAccessible::ObjectCreated);
      QAccessible::updateAccessibility(&came);
    }
    for (auto* r : renamed) {
      QAccessibleEvent name(r, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&name);
    }
    for (auto& [element, changed] : changedState) {
      QAccessibleStateChangeEvent state(element, changed);
      QAccessible::updateAccessibility(&state);
    }
    // A new screen's title is its own announcement.
    if (status) {
      tellStatus(*status);
    } else if (relabelled) {
      display::AccessibleElement told = relabelled->element();
      QString text = QString::fromStdString(told.name).trimmed();
      for (auto* t : newTexts) text += " " + QString::fromStdString(t->element().name).simplified();
      told.name = text.toStdString();
      tellStatus(told);
    }
    if (announce) {
      reading_ = announce;
      QAccessibleEvent focus(announce, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }
  void tellStatus(const display::AccessibleElement& title) const {
    const QString text = QString::fromStdString(title.name).trimmed();
    if (text.isEmpty()) return;
    const bool made = !status_;
    if (made) {
      status_ = new StatusAccessible(const_cast<StageAccessible*>(this));
      QAccessible::registerAccessibleInterface(status_);
    }
    const bool renamed = !made && status_->text(QAccessible::Name) != text;
    status_->show(text, toScreen(title.frame));
    if (made) {
      QAccessibleEvent came(status_, QAccessible::ObjectCreated);
      QAccessible::updateAccessibility(&came);
    }
    // A reader that keeps names (Orca 48 does) would read the last status again without this.
    if (renamed) {
      QAccessibleEvent changed(status_, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&changed);
    }
    // Shown anew each time: a reader reads a notification as it shows.
    QAccessibleEvent shown(status_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }
  // The states of the object itself that differ, as a state change event names them (the
  // keyboard's focus is told by announceFocus).
  static QAccessible::State stateChanges(const QAccessible::State& a, const QAccessible::State& b) {
    QAccessible::State changed;
    changed.checked = a.checked != b.checked;
    changed.pressed = a.pressed != b.pressed;
    changed.selected = a.selected != b.selected;
    return changed;
  }
  void release(ElementAccessible* e) const {
    if (reading_ == e) reading_ = nullptr;
    keepIdsUnique();
    e->invalidate();
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(e));
  }
  // The stage's own list: each element, but a group's parts as their group, at the first's place.
  void regroup(std::vector<GroupAccessible*>& made, std::vector<GroupAccessible*>& gone) const {
    std::vector<GroupAccessible*> keep;
    top_.clear();
    for (std::size_t i = 0; i < children_.size(); ++i) {
      ElementAccessible* e = children_[i];
      const display::AccessibleElement& el = e->element();
      const bool groupRole =
          el.role == display::AccessibleRole::PageTab || el.role == display::AccessibleRole::RadioButton;
      // A table's rows are in their table, the one row in view too.
      const bool row = el.role == display::AccessibleRole::Row;
      const display::Node* owner = el.owner.get();
      int members = 0;
      if ((groupRole || row) && owner)
        for (auto* c : children_) members += c->element().owner.get() == owner ? 1 : 0;
      if (members < (row ? 1 : 2)) {
        e->setGroup(nullptr);
        top_.push_back(e);
        continue;
      }
      GroupAccessible* g = nullptr;
      for (auto* k : keep)
        if (k->owner() == owner) g = k;
      if (!g) {
        for (auto*& o : groups_)
          if (o && o->owner() == owner) std::swap(g, o);
        if (!g) {
          const bool tabs = el.role == display::AccessibleRole::PageTab;
          const QString name = QString::fromStdString(owner->accessibleName());
          if (row)
            g = new TableAccessible(const_cast<StageAccessible*>(this), owner, QAccessible::Table, name);
          else
            g = new GroupAccessible(const_cast<StageAccessible*>(this), owner,
                                    tabs ? QAccessible::PageTabList : QAccessible::Grouping, name);
          QAccessible::registerAccessibleInterface(g);
          made.push_back(g);
        }
        g->members().clear();
        keep.push_back(g);
        top_.push_back(g);
      }
      g->members().push_back(e);
      e->setGroup(g);
      if (row) static_cast<TableAccessible*>(g)->setRows(el.rows);
    }
    for (auto* o : groups_)
      if (o) gone.push_back(o);
    groups_ = std::move(keep);
  }
  void releaseGroup(GroupAccessible* g) const {
    keepIdsUnique();
    g->orphan();
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(g));
  }
  void dropAll() {
    for (auto* c : children_) release(c);
    children_.clear();
    for (auto* g : groups_) releaseGroup(g);
    groups_.clear();
    top_.clear();
  }

  QPointer<StageItem> stage_;
  QMetaObject::Connection changes_;
  mutable std::vector<ElementAccessible*> children_;
  mutable std::vector<GroupAccessible*> groups_;
  mutable std::vector<QAccessibleInterface*> top_;  // what the stage lists: elements and groups
  mutable std::uint64_t revision_ = 0;
  mutable ElementAccessible* reading_ = nullptr;
  mutable StatusAccessible* status_ = nullptr;
  mutable std::string titleTab_;  // the tab chosen when the screen's title came
};

QWindow* StatusAccessible::window() const { return stage_ ? stage_->window() : nullptr; }
QAccessibleInterface* StatusAccessible::parent() const { return stage_; }

QWindow* ElementAccessible::window() const { return stage_->window(); }
QAccessibleInterface* ElementAccessible::parent() const { return group_ ? group_ : stage_; }
QWindow* GroupAccessible::window() const { return stage_ ? stage_->window() : nullptr; }
QAccessibleInterface* GroupAccessible::parent() const { return stage_; }
QRect ElementAccessible::rect() const { return stage_->toScreen(element_.frame); }

QAccessible::State ElementAccessible::state() const {
  QAccessible::State s;
  if (display::isPressable(element_.role)) {
    s.focusable = true;
    s.focused = !stage_->reading() && stage_->isFocused(element_);
  }
  // What the reader was last sent to (a new screen's title, a row just chosen) holds its focus
  // until the keyboard's focus moves.
  if (stage_->reading() == this) s.focusable = s.focused = true;
  if (element_.role == display::AccessibleRole::Row) {
    s.selectable = true;
    s.selected = element_.selected;
  }
  if (element_.checkable) {
    s.checkable = true;
    s.checked = element_.checked;
    // A toggle button (About's effect) is pressed while on.
    s.pressed = element_.role == display::AccessibleRole::Button && element_.checked;
  }
  if (element_.role == display::AccessibleRole::PageTab) {
    s.selectable = true;
    s.selected = element_.selected;
  }
  return s;
}

void ElementAccessible::doAction(const QString& name) {
  if (!isValid() || (name != pressAction() && name != toggleAction())) return;
  stage_->press(element_);
}

// The window: the stage first, then the Quick items that are accessible of their own (the
// native fields, the alerts), as Qt Quick's own window interface would list them.
class WindowAccessible : public QAccessibleObject {
 public:
  explicit WindowAccessible(QQuickWindow* window) : QAccessibleObject(window), window_(window) {}
  QWindow* window() const override { return window_; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
  QAccessibleInterface* child(int index) const override {
    auto items = children();
    return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
  }
  int childCount() const override { return children().size(); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() ? children().indexOf(child->object()) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    auto items = children();
    for (int i = items.size() - 1; i >= 0; --i) {
      QAccessibleInterface* c = QAccessible::queryAccessibleInterface(items[i]);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && window_ ? window_->title() : QString();
  }
  QRect rect() const override { return window_ ? window_->geometry() : QRect(); }
  QAccessible::Role role() const override { return QAccessible::Window; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (window_) {
      s.active = window_->isActive();
      s.invisible = !window_->isVisible();
    }
    return s;
  }
  QAccessibleInterface* focusChild() const override {
    if (!window_) return nullptr;
    if (QQuickItem* focused = window_->activeFocusItem())
      for (QQuickItem* i = focused; i; i = i->parentItem())
        if (QAccessibleInterface* c = accessibleItem(i)) return c;
    return nullptr;
  }

 private:
  static QAccessibleInterface* accessibleItem(QQuickItem* item) {
    if (qobject_cast<StageItem*>(item)) return QAccessible::queryAccessibleInterface(item);
    // Qt Quick answers only for items marked accessible (its controls are).
    return QAccessible::queryAccessibleInterface(item);
  }
  static void collect(QQuickItem* item, QList<QObject*>& out) {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible()) continue;
      if (accessibleItem(child))
        out.append(child);
      else
        collect(child, out);
    }
  }
  QList<QObject*> children() const {
    QList<QObject*> out;
    if (window_ && window_->contentItem()) collect(window_->contentItem(), out);
    return out;
  }
  QPointer<QQuickWindow> window_;
};

// The stage of the window an item is in, or nullptr.
StageItem* stageOf(QQuickItem* item) {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window || !window->contentItem()) return nullptr;
  return window->contentItem()->findChild<StageItem*>(QString(), Qt::FindDirectChildrenOnly);
}

// Whether the keyboard's focus (the ring) is on the field of this item, also once its editing
// has ended (after Return, or an alert it brought).
bool ringIsOn(QQuickItem* item) {
  StageItem* stage = stageOf(item);
  display::Runtime* runtime = stage ? stage->runtime() : nullptr;
  if (!runtime || !runtime->alerts().empty()) return false;
  auto current = runtime->focus().current();
  return current && current->field && QString::fromStdString(current->field->id()) == item->objectName();
}

// The app's field or box item of that id in the window, or nullptr.
QQuickItem* fieldItem(QQuickItem* root, const QString& id) {
  if (!root) return nullptr;
  for (QQuickItem* child : root->childItems()) {
    if (child->property(kFieldMark).toBool() && child->objectName() == id) return child;
    if (QQuickItem* found = fieldItem(child, id)) return found;
  }
  return nullptr;
}

// A frame in scene pixels, on the screen.
QRect onScreen(QQuickItem* item, const QRectF& sceneRect) {
  if (!item || !item->window()) return {};
  const QPoint origin = item->window()->mapToGlobal(QPoint(0, 0));
  return sceneRect.toAlignedRect().translated(origin);
}

// A native field or box (the Quick Controls item), read as the core describes the object it
// lies over: the name, the hint and what it holds without its prompt.
class FieldAccessible : public QAccessibleObject, public QAccessibleTextInterface, public QAccessibleActionInterface {
 public:
  explicit FieldAccessible(QQuickItem* item) : QAccessibleObject(item), item_(item) {}

  QWindow* window() const override { return item_ ? item_->window() : nullptr; }
  QAccessibleInterface* parent() const override {
    return item_ && item_->window() ? QAccessible::queryAccessibleInterface(item_->window()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    const auto described = description();
    switch (t) {
      case QAccessible::Name:
        // A box of no screen (the compose sheet's) is named by its item.
        return described ? QString::fromStdString(described->name)
                         : (item_ ? item_->property("accessibleName").toString() : QString());
      case QAccessible::Description: return described ? QString::fromStdString(described->hint) : QString();
      case QAccessible::Value: return value();
      default: return QString();
    }
  }
  QRect rect() const override {
    if (!item_) return {};
    return onScreen(item_, item_->mapRectToScene(QRectF(0, 0, item_->width(), item_->height())));
  }
  QAccessible::Role role() const override { return QAccessible::EditableText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!item_) return s;
    s.invisible = !item_->isVisible();
    s.focusable = true;
    s.focused = item_->hasActiveFocus() || ringIsOn(item_);
    s.readOnly = item_->property("readOnly").toBool();
    s.editable = !s.readOnly;
    s.multiLine = isBox();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return QAccessibleObject::interface_cast(type);
  }

  // Focusing it is a touch on it: the editing begins.
  QStringList actionNames() const override { return {setFocusAction()}; }
  void doAction(const QString& name) override {
    if (name != setFocusAction() || !item_) return;
    QPointer<QQuickItem> item = item_;
    QTimer::singleShot(0, item_, [item] {
      if (item) item->forceActiveFocus(Qt::OtherFocusReason);
    });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The text, as a reader has it (no prompt); positions beyond it are clamped.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || prompting()) return;
    *start = item_->property("selectionStart").toInt();
    *end = item_->property("selectionEnd").toInt();
  }
  int selectionCount() const override {
    if (!item_ || prompting()) return 0;
    return item_->property("selectionStart").toInt() != item_->property("selectionEnd").toInt() ? 1 : 0;
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {
    if (item_) QMetaObject::invokeMethod(item_, "deselect");
  }
  void setSelection(int, int start, int end) override {
    if (!item_ || prompting()) return;
    QMetaObject::invokeMethod(item_, "select", Q_ARG(int, clamp(start)), Q_ARG(int, clamp(end)));
  }
  int cursorPosition() const override { return item_ && !prompting() ? item_->property("cursorPosition").toInt() : 0; }
  void setCursorPosition(int position) override {
    if (item_ && !prompting()) item_->setProperty("cursorPosition", clamp(position));
  }
  QString text(int start, int end) const override {
    const QString v = value();
    start = std::clamp(start, 0, static_cast<int>(v.size()));
    end = end < 0 ? static_cast<int>(v.size()) : std::clamp(end, start, static_cast<int>(v.size()));
    return v.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(value().size()); }
  QRect characterRect(int offset) const override {
    if (!item_ || prompting()) return {};
    QRectF r;
    QMetaObject::invokeMethod(item_, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, clamp(offset)));
    return onScreen(item_, item_->mapRectToScene(r));
  }
  int offsetAtPoint(const QPoint& point) const override {
    if (!item_ || prompting() || !item_->window()) return -1;
    const QPointF local = item_->mapFromScene(QPointF(point - item_->window()->mapToGlobal(QPoint(0, 0))));
    int position = -1;
    QMetaObject::invokeMethod(item_, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, local.x()),
                              Q_ARG(qreal, local.y()));
    return position;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return QString();
  }
  // Our own units: Qt's default walk never ends for a word asked at the end of the text.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return unitText(offset, type, textUnitAt, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return unitText(offset, type, textUnitBefore, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return unitText(offset, type, textUnitAfter, start, end);
  }

  // What the field holds for a reader, as the item shows it now: its prompt is the hint, not
  // a text.
  QString value() const {
    const QString now = shown();
    const auto described = description();
    if (!described || described->prompt.empty()) return now;
    return QString::fromStdString(display::accessibleFieldValue(now.toStdString(), described->prompt));
  }

 private:
  using UnitQuery = TextSpan (*)(std::u16string_view, int, TextUnit);
  QString unitText(int offset, QAccessible::TextBoundaryType type, UnitQuery query, int* start, int* end) const {
    const QString v = value();
    const std::u16string_view text(reinterpret_cast<const char16_t*>(v.utf16()), static_cast<std::size_t>(v.size()));
    // -1 is the caret's offset.
    if (offset == -1) offset = cursorPosition();
    const TextSpan span = query(text, offset, unitOf(type));
    *start = span.start;
    *end = span.end;
    return v.mid(span.start, span.end - span.start);
  }
  static TextUnit unitOf(QAccessible::TextBoundaryType type) {
    switch (type) {
      case QAccessible::CharBoundary: return TextUnit::Character;
      case QAccessible::WordBoundary: return TextUnit::Word;
      case QAccessible::SentenceBoundary: return TextUnit::Sentence;
      case QAccessible::ParagraphBoundary: return TextUnit::Paragraph;
      case QAccessible::LineBoundary: return TextUnit::Line;
      case QAccessible::NoBoundary: return TextUnit::All;
    }
    return TextUnit::All;
  }
  bool isBox() const { return item_ && item_->inherits("QQuickTextEdit"); }
  std::optional<display::AccessibleElement> description() const {
    StageItem* stage = stageOf(item_);
    display::Runtime* runtime = stage ? stage->runtime() : nullptr;
    if (!runtime) return std::nullopt;
    const std::string id = item_->objectName().toStdString();
    for (auto& e : display::describeDisplay(runtime->stage(), {0, 0, 1e9, 1e9}))
      if (e.role == display::AccessibleRole::Field && e.fieldId == id) return e;
    return std::nullopt;
  }
  QString shown() const { return item_ ? item_->property("text").toString() : QString(); }
  bool prompting() const { return !shown().isEmpty() && value().isEmpty(); }
  int clamp(int position) const { return std::clamp(position, 0, static_cast<int>(shown().size())); }

  QPointer<QQuickItem> item_;
};

// An open alert and its parts: the message and the buttons.
struct AlertFacts {
  QPointer<QObject> dialog;
  QString title, message;
  QStringList buttons;
};

QHash<QObject*, AlertFacts>& alertItems() {
  static QHash<QObject*, AlertFacts> items;
  return items;
}

class AlertAccessible;
QQuickItem* findItemIn(QQuickItem* root, const QString& name);
QAccessibleInterface* fieldInterface(QObject* object);

// The alert's message (a text) or one of its buttons (a push button that presses it).
class AlertPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AlertPartAccessible(AlertAccessible* alert, int button) : alert_(alert), button_(button) {}
  bool isValid() const override { return alert_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return button_ < 0 ? QAccessible::StaticText : QAccessible::Button; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface && button_ >= 0 ? static_cast<QAccessibleActionInterface*>(this)
                                                                 : nullptr;
  }
  QStringList actionNames() const override { return button_ >= 0 ? QStringList{pressAction()} : QStringList{}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void orphan() { alert_ = nullptr; }
  int button() const { return button_; }

 private:
  AlertAccessible* alert_;
  int button_;  // -1: the message
};

// The dialog's popup item: a dialog named by its title, described by its message.
class AlertAccessible : public QAccessibleObject {
 public:
  AlertAccessible(QQuickItem* popup, AlertFacts facts) : QAccessibleObject(popup), popup_(popup), facts_(std::move(facts)) {
    if (!facts_.message.isEmpty()) parts_.push_back(new AlertPartAccessible(this, -1));
    for (int i = 0; i < facts_.buttons.size(); ++i) parts_.push_back(new AlertPartAccessible(this, i));
    for (auto* p : parts_) QAccessible::registerAccessibleInterface(p);
  }
  // A compose sheet's text box, read as the editable text it is, after the message.
  QAccessibleInterface* textBox() const {
    QQuickItem* box = findItemIn(popup_, QStringLiteral("sheetText"));
    return box && box->isVisible() ? fieldInterface(box) : nullptr;
  }
  int textAt() const { return facts_.message.isEmpty() ? 0 : 1; }
  // Whether the sheet's text box has the keyboard (it has it as an editable sheet opens).
  bool textHasFocus() const {
    QQuickItem* box = findItemIn(popup_, QStringLiteral("sheetText"));
    return box && box->isVisible() && box->hasActiveFocus();
  }
  ~AlertAccessible() override {
    keepIdsUnique();
    for (auto* p : parts_) {
      p->orphan();
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(p));
    }
  }
  QWindow* window() const override { return popup_ ? popup_->window() : nullptr; }
  QAccessibleInterface* parent() const override {
    return window() ? QAccessible::queryAccessibleInterface(window()) : nullptr;
  }
  QAccessibleInterface* child(int index) const override {
    QAccessibleInterface* box = textBox();
    if (box && index == textAt()) return box;
    if (box && index > textAt()) --index;
    return index >= 0 && index < static_cast<int>(parts_.size()) ? parts_[index] : nullptr;
  }
  int childCount() const override { return static_cast<int>(parts_.size()) + (textBox() ? 1 : 0); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (auto* p : parts_)
      if (p->rect().contains(x, y)) return p;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return facts_.title;
    if (t == QAccessible::Description) return facts_.message;
    return QString();
  }
  QRect rect() const override {
    return popup_ ? onScreen(popup_, popup_->mapRectToScene(QRectF(0, 0, popup_->width(), popup_->height()))) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::Dialog; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.modal = true;
    s.invisible = !popup_ || !popup_->isVisible();
    // The dialog itself has the focus until the keyboard moves to one of its buttons.
    s.focusable = true;
    s.focused = !s.invisible && focusedButton() < 0 && !textHasFocus();
    return s;
  }

  const AlertFacts& facts() const { return facts_; }
  QQuickItem* popup() const { return popup_; }
  // The button the keyboard's focus is on (the core moves it there), or -1 for none.
  int focusedButton() const;
  AlertPartAccessible* buttonPart(int index) const {
    for (auto* p : parts_)
      if (p->button() == index) return p;
    return nullptr;
  }

 private:
  QPointer<QQuickItem> popup_;
  AlertFacts facts_;
  std::vector<AlertPartAccessible*> parts_;
};

// The dialog's buttons are made by a repeater: items under its own, not its QObject children.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  for (QQuickItem* child : root->childItems()) {
    if (child->objectName() == name) return child;
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

QQuickItem* findItemIn(QQuickItem* root, const QString& name) { return findItem(root, name); }

QQuickItem* alertButtonItem(QQuickItem* popup, int index) {
  return findItem(popup, QStringLiteral("alertButton%1").arg(index));
}

int AlertAccessible::focusedButton() const {
  for (int i = 0; i < facts_.buttons.size(); ++i)
    if (QQuickItem* b = alertButtonItem(popup_, i); b && b->hasActiveFocus()) return i;
  return -1;
}

QWindow* AlertPartAccessible::window() const { return alert_ ? alert_->window() : nullptr; }
QAccessibleInterface* AlertPartAccessible::parent() const { return alert_; }
QString AlertPartAccessible::text(QAccessible::Text t) const {
  if (!alert_ || t != QAccessible::Name) return QString();
  return button_ < 0 ? alert_->facts().message : alert_->facts().buttons.value(button_);
}
QRect AlertPartAccessible::rect() const {
  if (!alert_) return {};
  if (QQuickItem* b = button_ >= 0 ? alertButtonItem(alert_->popup(), button_) : nullptr)
    return onScreen(b, b->mapRectToScene(QRectF(0, 0, b->width(), b->height())));
  return alert_->rect();
}
QAccessible::State AlertPartAccessible::state() const {
  QAccessible::State s;
  if (button_ >= 0 && alert_) {
    s.focusable = true;
    s.focused = alert_->focusedButton() == button_;
  }
  return s;
}
void AlertPartAccessible::doAction(const QString& name) {
  if (!alert_ || name != pressAction()) return;
  // Later, from the event loop, as a click arrives: never inside the assistive call.
  QPointer<QQuickItem> popup = alert_->popup();
  const int index = button_;
  QTimer::singleShot(0, popup, [popup, index] {
    if (QQuickItem* b = alertButtonItem(popup, index)) QMetaObject::invokeMethod(b, "clicked");
  });
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (object && object->property(kFieldMark).toBool()) return new FieldAccessible(static_cast<QQuickItem*>(object));
  if (auto it = alertItems().find(object); it != alertItems().end())
    return new AlertAccessible(static_cast<QQuickItem*>(object), it.value());
  if (className == QLatin1String("veyrol::qt::StageItem")) return new StageAccessible(static_cast<StageItem*>(object));
  if (className == QLatin1String("QQuickView")) {
    auto* view = static_cast<QQuickView*>(object);
    // Only the app's window: one that holds a stage.
    if (view->contentItem() && view->contentItem()->findChild<StageItem*>(QString(), Qt::FindDirectChildrenOnly))
      return new WindowAccessible(view);
  }
  return nullptr;
}

}  // namespace

void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(factory);
}

void announceFocus(StageItem& stage) {
  if (!QAccessible::isActive() || !stage.runtime()) return;
  auto* iface = static_cast<StageAccessible*>(QAccessible::queryAccessibleInterface(&stage));
  auto current = stage.runtime()->focus().current();
  if (iface) iface->stopReading();
  if (!iface || !current) return;
  if (current->field) {
    QQuickItem* item =
        fieldItem(stage.window() ? stage.window()->contentItem() : nullptr, QString::fromStdString(current->field->id()));
    if (QAccessibleInterface* field = item ? QAccessible::queryAccessibleInterface(item) : nullptr) {
      QAccessibleEvent event(field, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    }
    return;
  }
  if (ElementAccessible* e = iface->find(*current)) {
    QAccessibleEvent event(e, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace veyrol::qt

namespace veyrol::qt {

namespace {
// An interface made for the object before it was marked (Qt Quick's own) gives way to ours.
QAccessibleInterface* freshInterface(QObject* object, bool (*ours)(QAccessibleInterface*)) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (iface && !ours(iface)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    iface = QAccessible::queryAccessibleInterface(object);
  }
  return iface;
}

// A field's own interface, made anew where Qt made its default one before the item was marked.
QAccessibleInterface* fieldInterface(QObject* object) {
  return freshInterface(object, [](QAccessibleInterface* i) { return dynamic_cast<FieldAccessible*>(i) != nullptr; });
}
}  // namespace

void describeFieldItem(QQuickItem& item) {
  item.setProperty(kFieldMark, true);
  // Before Qt drops the field's interface (it listens after us).
  QObject::connect(&item, &QObject::destroyed, [] { keepIdsUnique(); });
  QPointer<QQuickItem> watched = &item;
  QObject::connect(&item, &QQuickItem::activeFocusChanged, &item, [watched](bool focused) {
    if (!watched || !QAccessible::isActive()) return;
    QAccessibleInterface* iface =
        freshInterface(watched, [](QAccessibleInterface* i) { return dynamic_cast<FieldAccessible*>(i) != nullptr; });
    if (!iface) return;
    if (focused) {
      // The field has the focus now, not what the reader was last sent to on the stage.
      if (StageItem* stage = stageOf(watched))
        if (auto* onStage = dynamic_cast<StageAccessible*>(QAccessible::queryAccessibleInterface(stage)))
          onStage->stopReading();
      QAccessibleEvent event(iface, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessible::State changed;
      changed.focused = true;
      QAccessibleStateChangeEvent event(iface, changed);
      QAccessible::updateAccessibility(&event);
    }
  });
  // Typing, deleting and a text set by the screen are told as the part removed and the part
  // inserted (a reader echoes them and a braille display follows), the caret as it moves.
  // A box of no screen (the compose sheet's) comes with its text: the first edit is told
  // against it.
  auto told = std::make_shared<QString>(stageOf(&item) ? QString() : item.property("text").toString());
  auto fieldOf = [watched]() -> FieldAccessible* {
    if (!watched || !QAccessible::isActive()) return nullptr;
    return dynamic_cast<FieldAccessible*>(
        freshInterface(watched, [](QAccessibleInterface* i) { return dynamic_cast<FieldAccessible*>(i) != nullptr; }));
  };
  QObject::connect(&item, SIGNAL(textChanged()), new ChangeWatch(&item, [told, fieldOf] {
    FieldAccessible* field = fieldOf();
    if (!field) return;
    const QString now = field->value();
    const QString before = std::exchange(*told, now);
    if (now == before) return;
    int head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
    int tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
      ++tail;
    if (const QString removed = before.mid(head, before.size() - head - tail); !removed.isEmpty()) {
      QAccessibleTextRemoveEvent event(field, head, removed);
      QAccessible::updateAccessibility(&event);
    }
    if (const QString inserted = now.mid(head, now.size() - head - tail); !inserted.isEmpty()) {
      QAccessibleTextInsertEvent event(field, head, inserted);
      QAccessible::updateAccessibility(&event);
    }
  }), SLOT(changed()));
  QObject::connect(&item, SIGNAL(cursorPositionChanged()), new ChangeWatch(&item, [fieldOf] {
    if (FieldAccessible* field = fieldOf()) {
      QAccessibleTextCursorEvent event(field, field->cursorPosition());
      QAccessible::updateAccessibility(&event);
    }
  }), SLOT(changed()));
}

void announceAlert(QObject& dialog, const QString& title, const QString& message, const QStringList& buttons) {
  // The dialog's own item: the one its content lies in.
  auto* content = dialog.property("contentItem").value<QQuickItem*>();
  QQuickItem* popup = content ? content->parentItem() : nullptr;
  if (!popup) return;
  alertItems().insert(popup, AlertFacts{&dialog, title, message, buttons});
  // Qt 6 makes the popup's own interface as the dialog is built, before this: drop it, so the
  // next query asks our factory.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(popup); made && !dynamic_cast<AlertAccessible*>(made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  QObject::connect(popup, &QObject::destroyed, [popup] {
    alertItems().remove(popup);
    // Before Qt drops the alert's interface (it listens after us).
    keepIdsUnique();
  });
  QPointer<QQuickItem> shown = popup;
  const int buttonCount = buttons.size();
  // Once it is on screen: the reader hears of the alert and is sent to it (to the button the
  // keyboard is on, if any), and follows the keyboard among its buttons from then on.
  QTimer::singleShot(0, popup, [shown, buttonCount] {
    if (!shown) return;
    auto alertOf = [](QQuickItem* item) {
      return dynamic_cast<AlertAccessible*>(
          freshInterface(item, [](QAccessibleInterface* i) { return dynamic_cast<AlertAccessible*>(i) != nullptr; }));
    };
    for (int i = 0; i < buttonCount; ++i) {
      QQuickItem* item = alertButtonItem(shown, i);
      if (!item) continue;
      QObject::connect(item, &QQuickItem::activeFocusChanged, shown, [shown, i, alertOf](bool focused) {
        if (!focused || !shown || !QAccessible::isActive()) return;
        if (AlertAccessible* alert = alertOf(shown))
          if (AlertPartAccessible* button = alert->buttonPart(i)) {
            QAccessibleEvent focus(button, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
          }
      });
    }
    if (!QAccessible::isActive()) return;
    AlertAccessible* alert = alertOf(shown);
    if (!alert) return;
    QAccessibleEvent came(alert, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&came);
    const int button = alert->focusedButton();
    QAccessibleInterface* focused = button >= 0 ? alert->buttonPart(button) : nullptr;
    if (!focused && alert->textHasFocus()) focused = alert->textBox();
    QAccessibleEvent focus(focused ? focused : alert, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  });
}

}  // namespace veyrol::qt
