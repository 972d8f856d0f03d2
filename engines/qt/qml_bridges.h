#pragma once
// The QML items of the engine call back into C++ through these objects.

#include <QObject>
#include <functional>

#include "services/native_input.h"

namespace veyrol::qt {

// Set as a field's "bridge" property; the field's focus, edits and Return come in here.
class FieldBridge : public QObject {
  Q_OBJECT
 public:
  using Send = std::function<void(platform::TextFieldEvent::Phase)>;
  void setSend(Send send) { send_ = std::move(send); }

  // While the app sets the text, a text box's change signal is not the user's edit.
  bool settingText = false;

  Q_INVOKABLE void focusChanged(bool focused) {
    if (send_) send_(focused ? platform::TextFieldEvent::Phase::Began : platform::TextFieldEvent::Phase::Ended);
  }
  Q_INVOKABLE void edited() {
    if (!settingText && send_) send_(platform::TextFieldEvent::Phase::Editing);
  }
  Q_INVOKABLE void submitted() {
    if (send_) send_(platform::TextFieldEvent::Phase::Submitted);
  }

 private:
  Send send_;
};

// Receives an alert's buttonPressed(int).
class AlertBridge : public QObject {
  Q_OBJECT
 public:
  explicit AlertBridge(std::function<void(int)> pressed, std::function<void(const QString&)> edited = {})
      : pressed_(std::move(pressed)), edited_(std::move(edited)) {}
 public slots:
  void pressed(int index) { pressed_(index); }
  void edited(const QString& text) {
    if (edited_) edited_(text);
  }

 private:
  std::function<void(int)> pressed_;
  std::function<void(const QString&)> edited_;
};

// Calls back when the signal of an item (of a class Qt keeps private) it is connected to fires.
class ChangeWatch : public QObject {
  Q_OBJECT
 public:
  ChangeWatch(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}
 public slots:
  void changed() { changed_(); }

 private:
  std::function<void()> changed_;
};

// Set as the map view's "bridge" property; a tap on a marker comes in here.
class MapBridge : public QObject {
  Q_OBJECT
 public:
  void setTapped(std::function<void(int)> tapped) { tapped_ = std::move(tapped); }
  Q_INVOKABLE void markerTapped(int markerId) {
    if (tapped_) tapped_(markerId);
  }

 private:
  std::function<void(int)> tapped_;
};

}  // namespace veyrol::qt
