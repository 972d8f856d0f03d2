#pragma once
// The desktop's default application for a URI scheme, through GIO, which reads the desktop
// entries and default-application lists as the XDG rules say (vendor folders, Hidden, TryExec,
// mimeapps.list). Free of Qt: GLib's headers and Qt's keywords do not mix. Without GIO (it cannot
// be loaded) no handler is ever found.

#include <functional>
#include <string>

typedef struct _GAppInfo GAppInfo;
typedef struct _GAppInfoMonitor GAppInfoMonitor;

namespace veyrol::qt::gio {

// Whether GIO is in the process yet: it is opened with the first SchemeHandler.
bool loaded();

class SchemeHandler {
 public:
  // onChange: as setChangeListener, set before GIO can call it.
  explicit SchemeHandler(std::string scheme, std::function<void()> onChange = {});
  ~SchemeHandler();
  SchemeHandler(const SchemeHandler&) = delete;
  SchemeHandler& operator=(const SchemeHandler&) = delete;

  // Looks the default application up again (reads the desktop entries: not for every message).
  void refresh();
  bool found() const { return app_ != nullptr; }
  // "org.example.Messages.desktop", or empty.
  std::string desktopId() const;
  // Starts the application found last with the URI, byte for byte; false when there is none or
  // it could not be started.
  bool launch(const std::string& uri) const;

  // Called, from GLib's main context on the thread that made this object, when the installed
  // applications or the defaults change (GIO watches their folders).
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  static void changed(GAppInfoMonitor*, void* self);

  std::string scheme_;
  GAppInfo* app_ = nullptr;
  GAppInfoMonitor* monitor_ = nullptr;
  unsigned long signal_ = 0;
  std::function<void()> listener_;
};

}  // namespace veyrol::qt::gio
