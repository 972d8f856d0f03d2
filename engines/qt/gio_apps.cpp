#include "engines/qt/gio_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace veyrol::qt::gio {

SchemeHandler::SchemeHandler(std::string scheme) : scheme_(std::move(scheme)) {
  // GIO keeps its view of the desktop entries up to date itself and says so through the monitor.
  monitor_ = g_app_info_monitor_get();
  signal_ = g_signal_connect(monitor_, "changed", G_CALLBACK(&SchemeHandler::changed), this);
}

SchemeHandler::~SchemeHandler() {
  if (monitor_) {
    g_signal_handler_disconnect(monitor_, signal_);
    g_object_unref(monitor_);
  }
  if (app_) g_object_unref(app_);
}

void SchemeHandler::changed(GAppInfoMonitor*, void* self) {
  auto* handler = static_cast<SchemeHandler*>(self);
  if (handler->listener_) handler->listener_();
}

namespace {

// GIO hands out an entry marked Hidden=true as a default; the desktop-entry rules say such an
// entry is as good as deleted.
bool usable(GAppInfo* app) {
  if (!app) return false;
  if (G_IS_DESKTOP_APP_INFO(app) && g_desktop_app_info_get_is_hidden(G_DESKTOP_APP_INFO(app))) return false;
  return true;
}

}  // namespace

void SchemeHandler::refresh() {
  GAppInfo* found = g_app_info_get_default_for_uri_scheme(scheme_.c_str());
  if (!usable(found)) {
    if (found) g_object_unref(found);
    found = nullptr;
    // The default is unusable: the first other application that takes the scheme, as GIO
    // itself falls back when no default is set.
    const std::string type = "x-scheme-handler/" + scheme_;
    GList* all = g_app_info_get_all_for_type(type.c_str());
    for (GList* it = all; it && !found; it = it->next) {
      auto* app = static_cast<GAppInfo*>(it->data);
      if (usable(app)) found = G_APP_INFO(g_object_ref(app));
    }
    g_list_free_full(all, g_object_unref);
  }
  if (app_) g_object_unref(app_);
  app_ = found;
}

std::string SchemeHandler::desktopId() const {
  if (!app_) return {};
  const char* id = g_app_info_get_id(app_);
  return id ? id : "";
}

bool SchemeHandler::launch(const std::string& uri) const {
  if (!app_) return false;
  GList uris{};
  uris.data = const_cast<char*>(uri.c_str());
  GError* error = nullptr;
  gboolean started = FALSE;
  // Under the script driver standard input holds the commands and standard output is the
  // transcript: the SMS app started from here gets neither (its errors still reach the console).
  const int nothing = G_IS_DESKTOP_APP_INFO(app_) ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (nothing >= 0) {
    started = g_desktop_app_info_launch_uris_as_manager_with_fds(G_DESKTOP_APP_INFO(app_), &uris, nullptr,
                                                                 G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                                                 nullptr, nothing, nothing, -1, &error);
    close(nothing);
  } else {
    started = g_app_info_launch_uris(app_, &uris, nullptr, &error);
  }
  if (error) {
    std::fprintf(stderr, "veyrol: could not start %s: %s\n", desktopId().c_str(), error->message);
    g_error_free(error);
  }
  return started;
}

}  // namespace veyrol::qt::gio
