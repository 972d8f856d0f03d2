#pragma once
// The phone shell's on-screen keyboard (squeekboard on Phosh), asked over the session bus to show
// while a field of the window has the keyboard and to hide when it gives it up. Used where no
// input method of Qt's answers; the keys the keyboard sends arrive as the window's key events.

#include <QObject>
#include <functional>

class QQuickItem;
class QQuickWindow;

namespace veyrol::qt {

class ShellKeyboard : public QObject {
 public:
  explicit ShellKeyboard(QQuickWindow& window);
  ~ShellKeyboard() override;
  // Asked to show, and not asked to hide since.
  bool shown() const { return shown_; }
  // Called once asked to hide: the window lays itself out for the size it has then.
  void setHidden(std::function<void()> hidden) { hidden_ = std::move(hidden); }

 private:
  void follow(QQuickItem* focused);
  void ask(bool visible);
  bool shown_ = false;
  std::function<void()> hidden_;
};

}  // namespace veyrol::qt
