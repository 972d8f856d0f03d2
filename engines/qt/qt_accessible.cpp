#include "engines/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <memory>
#include <vector>

#include "engines/qt/stage_item.h"
#include "runtime/accessibility.h"
#include "runtime/focus_ring.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {

QAccessible::Role qtRole(display::AccessibleRole role) {
  switch (role) {
    case display::AccessibleRole::Title: return QAccessible::Heading;
    case display::AccessibleRole::Text: return QAccessible::StaticText;
    case display::AccessibleRole::Button: return QAccessible::Button;
    case display::AccessibleRole::PageTab: return QAccessible::PageTab;
    case display::AccessibleRole::CheckBox: return QAccessible::CheckBox;
    case display::AccessibleRole::RadioButton: return QAccessible::RadioButton;
    case display::AccessibleRole::Row: return QAccessible::Row;
    case display::AccessibleRole::TextField: return QAccessible::EditableText;
  }
  return QAccessible::StaticText;
}

class StageAccessible;

// One described object of the display list. It keeps its identity (widget and part) while the
// display list changes, and is dropped when the object leaves the screen.
class ElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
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
    return type == QAccessible::ActionInterface && display::isPressable(element_.role)
               ? static_cast<QAccessibleActionInterface*>(this)
               : nullptr;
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

 private:
  StageAccessible* stage_;
  display::AccessibleElement element_;
  bool valid_ = true;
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
  }

  StageItem* stage() const { return stage_.data(); }
  QWindow* window() const override { return stage_ ? stage_->window() : nullptr; }
  QAccessibleInterface* parent() const override {
    return stage_ && stage_->window() ? QAccessible::queryAccessibleInterface(stage_->window()) : nullptr;
  }
  QAccessibleInterface* child(int index) const override {
    refresh();
    return index >= 0 && index < static_cast<int>(children_.size()) ? children_[index] : nullptr;
  }
  int childCount() const override {
    refresh();
    return static_cast<int>(children_.size());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    refresh();
    for (std::size_t i = 0; i < children_.size(); ++i)
      if (children_[i] == child) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    refresh();
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
      if ((*it)->rect().contains(x, y)) return *it;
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
    std::vector<ElementAccessible*> next, created;
    std::vector<std::pair<ElementAccessible*, QAccessible::State>> changedState;
    std::vector<ElementAccessible*> renamed;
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
        const QAccessible::State before = kept->state();
        kept->update(std::move(e));
        if (newName) renamed.push_back(kept);
        if (QAccessible::State changed = stateChanges(before, kept->state());
            changed.checked || changed.selected)
          changedState.emplace_back(kept, changed);
      } else {
        kept = new ElementAccessible(const_cast<StageAccessible*>(this), std::move(e));
        QAccessible::registerAccessibleInterface(kept);
        created.push_back(kept);
      }
      next.push_back(kept);
    }
    children_ = std::move(next);
    // Told once the list is whole again: a listener may ask for it while it hears.
    for (auto* o : old)
      if (o) {
        QAccessibleEvent gone(o, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        release(o);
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
  }
  // The states of the object itself that differ, as a state change event names them (the
  // keyboard's focus is told by announceFocus).
  static QAccessible::State stateChanges(const QAccessible::State& a, const QAccessible::State& b) {
    QAccessible::State changed;
    changed.checked = a.checked != b.checked;
    changed.selected = a.selected != b.selected;
    return changed;
  }
  static void release(ElementAccessible* e) {
    e->invalidate();
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(e));
  }
  void dropAll() {
    for (auto* c : children_) release(c);
    children_.clear();
  }

  QPointer<StageItem> stage_;
  QMetaObject::Connection changes_;
  mutable std::vector<ElementAccessible*> children_;
  mutable std::uint64_t revision_ = 0;
};

QWindow* ElementAccessible::window() const { return stage_->window(); }
QAccessibleInterface* ElementAccessible::parent() const { return stage_; }
QRect ElementAccessible::rect() const { return stage_->toScreen(element_.frame); }

QAccessible::State ElementAccessible::state() const {
  QAccessible::State s;
  if (display::isPressable(element_.role)) {
    s.focusable = true;
    s.focused = stage_->isFocused(element_);
  }
  if (element_.checkable) {
    s.checkable = true;
    s.checked = element_.checked;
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

QAccessibleInterface* factory(const QString& className, QObject* object) {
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
  if (!iface || !current) return;
  if (ElementAccessible* e = iface->find(*current)) {
    QAccessibleEvent event(e, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace veyrol::qt
