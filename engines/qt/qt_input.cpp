#include "engines/qt/qt_input.h"

#include "base/text_chars.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>

#include "engines/qt/fonts.h"
#include "engines/qt/qt_accessible.h"
#include "engines/qt/qml_bridges.h"
#include "engines/qt/qt_engine.h"
#include "engines/qt/qt_overlay.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
QString toQ(const std::string& s) { return QString::fromStdString(s); }

Qt::InputMethodHints hintsFor(KeyboardType type) {
  switch (type) {
    case KeyboardType::Default: return Qt::ImhNone;
    case KeyboardType::Number: return Qt::ImhDigitsOnly;
    case KeyboardType::Phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardType::Decimal: return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::Email: return Qt::ImhEmailCharactersOnly;
    case KeyboardType::Url: return Qt::ImhUrlCharactersOnly;
  }
  return Qt::ImhNone;
}
}  // namespace

QtTextItem::QtTextItem(QtInput& input, std::string id, bool multiline, QQuickItem* item, FieldBridge* bridge)
    : input_(input), id_(std::move(id)), multiline_(multiline), item_(item), bridge_(bridge) {
  input_.items_.push_back(this);
}

QtTextItem::~QtTextItem() {
  std::erase(input_.items_, this);
  // The bridge goes with the item: nothing it could call into outlives this object.
  bridge_->setSend({});
  if (item_) {
    // Cut the item off first so that losing focus on the way out reports nothing.
    item_->setProperty("bridge", QVariant::fromValue<QObject*>(nullptr));
    removeFromOverlay(*item_);
  }
  bridge_->deleteLater();
}

void QtTextItem::post(TextFieldEvent::Phase phase) {
  // The event reaches the app from the event loop, never inside the call that caused it (a
  // focus request, say), with the text the field held when it happened.
  input_.engine_.deliverFieldEvent(native(), TextFieldEvent{phase, &native(), currentText()});
}

std::string QtTextItem::currentText() const {
  if (whole_) return *whole_;
  return item_ ? item_->property("text").toString().toStdString() : std::string();
}

void QtTextItem::placeAt(const RectF& r) {
  frame_ = r;
  if (item_) placeOnOverlay(*item_, r, input_.engine_.scale());
}

void QtTextItem::putText(const std::string& text) {
  if (!item_) return;
  // Only the part shown is converted: a pass over megabytes is a good part of a frame.
  const bool cut = multiline_ && text.size() > static_cast<std::size_t>(kLongestEditable) &&
                   characterSlice(text, kLongestEditable, 1).size() > 0;
  QString value = cut ? toQ(leadingText(text, std::string::npos, kShownOfLong)) : toQ(text);
  if (cut) {
    if (!whole_ || *whole_ != text) whole_ = text;
  } else {
    whole_.reset();
  }
  if (multiline_) item_->setProperty("readOnly", cut);
  // The same text again (a row's touch, then its editing) is not laid out again: for a long
  // value that is most of a touch's time.
  if (item_->property("text").toString() == value) {
    item_->setProperty("cursorPosition", cut ? QVariant(0) : item_->property("length"));
    return;
  }
  // Qt wraps a line of a few hundred thousand characters in seconds, and no one reads such a
  // line wrapped: the box scrolls along it instead. A change of wrapping lays the text out again,
  // so it is made while the box holds the shorter-lined text: before a long line comes in, after
  // it has gone.
  bool wrap = true;
  if (multiline_) {
    int longest = 0;
    for (int start = 0; start <= value.size();) {
      int end = value.indexOf(QLatin1Char('\n'), start);
      if (end < 0) end = value.size();
      longest = std::max(longest, end - start);
      start = end + 1;
    }
    wrap = longest <= kLongestWrappedLine;
    if (!wrap) item_->setProperty("wrapMode", 0 /* NoWrap */);
  }
  bridge_->settingText = true;
  item_->setProperty("text", value);
  bridge_->settingText = false;
  if (multiline_ && wrap) item_->setProperty("wrapMode", 4 /* Wrap */);
  // Typing goes on after the text, in a box as in a single-line field; a cut text is read from
  // its start.
  item_->setProperty("cursorPosition", cut ? QVariant(0) : item_->property("length"));
}

void QtTextItem::putFont(const std::string& font, double nativeSize) {
  if (!item_) return;
  // Native sizes are points of a two-pixels-per-point phone, scaled by s = pixels per unit / 2.
  const double s = input_.engine_.display().metrics().pixelsPerUnit() * 0.5;
  const double contentSize = s > 0 ? nativeSize / s : nativeSize;
  item_->setProperty("font", fontFor(font, contentSize, input_.engine_.scale()));
}

void QtTextItem::putSelection(int start, int end) {
  if (!item_) return;
  const int length = item_->property("length").toInt();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  QMetaObject::invokeMethod(item_, "select", Q_ARG(int, start), Q_ARG(int, end));
}

void QtTextItem::showItem(bool v) {
  visible_ = v;
  if (item_) item_->setVisible(v);
}

void QtTextField::setPlaceholder(const std::string& text) {
  if (item_) item_->setProperty("placeholderText", toQ(text));
}

void QtTextField::setKeyboardType(KeyboardType type) {
  if (item_) item_->setProperty("inputMethodHints", static_cast<int>(hintsFor(type)));
}

void QtTextField::setSecure(bool secure) {
  if (!item_) return;
  // TextInput.Normal is 0, TextInput.Password 2.
  item_->setProperty("echoMode", secure ? 2 : 0);
  Qt::InputMethodHints hints(item_->property("inputMethodHints").toInt());
  hints.setFlag(Qt::ImhSensitiveData, secure).setFlag(Qt::ImhNoPredictiveText, secure);
  item_->setProperty("inputMethodHints", static_cast<int>(hints));
}

void QtTextBox::setEditable(bool editable) {
  if (item_) item_->setProperty("readOnly", !editable);
}

QQuickItem* QtInput::makeItem(bool multiline, const std::string& id, FieldBridge* bridge) {
  QQmlComponent& c = engine_.component(multiline ? "qrc:/veyrol/Box.qml" : "qrc:/veyrol/Field.qml");
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (item) {
    describeFieldItem(*item);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setObjectName(toQ(id));
    item->setParent(&engine_.overlay());
    item->setParentItem(&engine_.overlay());
    item->setProperty("bridge", QVariant::fromValue<QObject*>(bridge));
    // Until the app picks one: the system font at 14 units, at the window's scale.
    item->setProperty("font", fontFor(std::string(kSystemFont), 14, engine_.scale()));
  }
  if (object) c.completeCreate();
  return item;
}

void QtInput::prepareField() { engine_.prepareComponent("qrc:/veyrol/Field.qml"); }

std::unique_ptr<NativeTextField> QtInput::createField(const std::string& id) {
  auto* bridge = new FieldBridge;
  auto field = std::make_unique<QtTextField>(*this, id, makeItem(false, id, bridge), bridge);
  bridge->setSend([f = field.get()](TextFieldEvent::Phase phase) { f->post(phase); });
  return field;
}

std::unique_ptr<NativeTextBox> QtInput::createBox(const std::string& id) {
  auto* bridge = new FieldBridge;
  auto box = std::make_unique<QtTextBox>(*this, id, makeItem(true, id, bridge), bridge);
  bridge->setSend([b = box.get()](TextFieldEvent::Phase phase) { b->post(phase); });
  return box;
}

void QtInput::setKeyboardFocus(NativeItem* native) {
  for (QtTextItem* i : items_) {
    if (&i->native() != native || !i->item()) continue;
    i->item()->forceActiveFocus(Qt::OtherFocusReason);
    QGuiApplication::inputMethod()->show();
    return;
  }
  // Nothing keeps the focus: the field that had it ends its editing.
  QQuickItem& overlay = engine_.overlay();
  if (QQuickItem* focused = engine_.window().activeFocusItem(); focused && overlay.isAncestorOf(focused))
    focused->setFocus(false);
  QGuiApplication::inputMethod()->hide();
}

NativeItem* QtInput::keyboardFocus() const {
  QQuickItem* focused = engine_.window().activeFocusItem();
  for (QtTextItem* i : items_)
    if (i->item() && focused && (i->item() == focused || i->item()->isAncestorOf(focused))) return &i->native();
  return nullptr;
}

QtTextItem* QtInput::item(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id) return i;
  return nullptr;
}

QtTextField* QtInput::textField(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id && !i->multiline()) return static_cast<QtTextField*>(i);
  return nullptr;
}

}  // namespace veyrol::qt
