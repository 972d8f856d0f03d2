#include "engines/qt/gio_apps.h"

#include <dlfcn.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engines/qt/dl_symbol.h"

namespace veyrol::qt::gio {

namespace {

// GIO, with GObject, GModule, libmount, libblkid, libselinux and libffi behind it, costs the
// start-up several milliseconds and megabytes; only a message needs it. So it is opened when the
// first handler is made, and its functions are found by name (the declarations come from its
// headers, the code from the library).
struct Library {
  bool loaded = false;
  decltype(&g_app_info_monitor_get) appInfoMonitorGet = nullptr;
  decltype(&g_signal_connect_data) signalConnectData = nullptr;
  decltype(&g_signal_handler_disconnect) signalHandlerDisconnect = nullptr;
  decltype(&g_object_ref) objectRef = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_type_check_instance_is_a) typeCheckInstanceIsA = nullptr;
  decltype(&g_desktop_app_info_get_type) desktopAppInfoGetType = nullptr;
  decltype(&g_desktop_app_info_get_is_hidden) desktopAppInfoGetIsHidden = nullptr;
  decltype(&g_app_info_get_default_for_uri_scheme) appInfoGetDefaultForUriScheme = nullptr;
  decltype(&g_app_info_get_all_for_type) appInfoGetAllForType = nullptr;
  decltype(&g_app_info_get_id) appInfoGetId = nullptr;
  decltype(&g_app_info_launch_uris) appInfoLaunchUris = nullptr;
  decltype(&g_desktop_app_info_launch_uris_as_manager_with_fds) desktopAppInfoLaunchWithFds = nullptr;
  decltype(&g_list_free_full) listFreeFull = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  // An entry started through D-Bus, made anew to start by its Exec line.
  decltype(&g_desktop_app_info_get_boolean) desktopAppInfoGetBoolean = nullptr;
  decltype(&g_desktop_app_info_get_filename) desktopAppInfoGetFilename = nullptr;
  decltype(&g_desktop_app_info_new_from_keyfile) desktopAppInfoNewFromKeyfile = nullptr;
  decltype(&g_key_file_new) keyFileNew = nullptr;
  decltype(&g_key_file_load_from_file) keyFileLoadFromFile = nullptr;
  decltype(&g_key_file_set_boolean) keyFileSetBoolean = nullptr;
  decltype(&g_key_file_unref) keyFileUnref = nullptr;
};

const Library& library() {
  static const Library lib = [] {
    Library l;
    // Kept open for the rest of the run: GIO's objects live as long as the process.
    void* handle = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "veyrol: cannot load GIO to find the SMS app: %s\n", ::dlerror());
      return l;
    }
    l.loaded = findSymbol(handle, "g_app_info_monitor_get", l.appInfoMonitorGet) &&
               findSymbol(handle, "g_signal_connect_data", l.signalConnectData) &&
               findSymbol(handle, "g_signal_handler_disconnect", l.signalHandlerDisconnect) &&
               findSymbol(handle, "g_object_ref", l.objectRef) && findSymbol(handle, "g_object_unref", l.objectUnref) &&
               findSymbol(handle, "g_type_check_instance_is_a", l.typeCheckInstanceIsA) &&
               findSymbol(handle, "g_desktop_app_info_get_type", l.desktopAppInfoGetType) &&
               findSymbol(handle, "g_desktop_app_info_get_is_hidden", l.desktopAppInfoGetIsHidden) &&
               findSymbol(handle, "g_app_info_get_default_for_uri_scheme", l.appInfoGetDefaultForUriScheme) &&
               findSymbol(handle, "g_app_info_get_all_for_type", l.appInfoGetAllForType) &&
               findSymbol(handle, "g_app_info_get_id", l.appInfoGetId) &&
               findSymbol(handle, "g_app_info_launch_uris", l.appInfoLaunchUris) &&
               findSymbol(handle, "g_desktop_app_info_launch_uris_as_manager_with_fds", l.desktopAppInfoLaunchWithFds) &&
               findSymbol(handle, "g_list_free_full", l.listFreeFull) && findSymbol(handle, "g_error_free", l.errorFree) &&
               findSymbol(handle, "g_desktop_app_info_get_boolean", l.desktopAppInfoGetBoolean) &&
               findSymbol(handle, "g_desktop_app_info_get_filename", l.desktopAppInfoGetFilename) &&
               findSymbol(handle, "g_desktop_app_info_new_from_keyfile", l.desktopAppInfoNewFromKeyfile) &&
               findSymbol(handle, "g_key_file_new", l.keyFileNew) && findSymbol(handle, "g_key_file_load_from_file", l.keyFileLoadFromFile) &&
               findSymbol(handle, "g_key_file_set_boolean", l.keyFileSetBoolean) && findSymbol(handle, "g_key_file_unref", l.keyFileUnref);
    if (!l.loaded) std::fprintf(stderr, "veyrol: the GIO found lacks functions to find the SMS app with\n");
    return l;
  }();
  return lib;
}

}  // namespace

bool loaded() {
  void* handle = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

SchemeHandler::SchemeHandler(std::string scheme, std::function<void()> onChange)
    : scheme_(std::move(scheme)), listener_(std::move(onChange)) {
  const Library& gio = library();
  if (!gio.loaded) return;
  // GIO keeps its view of the desktop entries up to date itself and says so through the monitor.
  monitor_ = gio.appInfoMonitorGet();
  signal_ = gio.signalConnectData(monitor_, "changed", G_CALLBACK(&SchemeHandler::changed), this, nullptr, GConnectFlags(0));
}

SchemeHandler::~SchemeHandler() {
  const Library& gio = library();
  if (monitor_) {
    gio.signalHandlerDisconnect(monitor_, signal_);
    gio.objectUnref(monitor_);
  }
  if (app_) gio.objectUnref(app_);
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
  const Library& gio = library();
  if (gio.typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(app), gio.desktopAppInfoGetType()) &&
      gio.desktopAppInfoGetIsHidden(reinterpret_cast<GDesktopAppInfo*>(app)))
    return false;
  return true;
}

}  // namespace

void SchemeHandler::refresh() {
  const Library& gio = library();
  if (!gio.loaded) return;
  GAppInfo* found = gio.appInfoGetDefaultForUriScheme(scheme_.c_str());
  if (!usable(found)) {
    if (found) gio.objectUnref(found);
    found = nullptr;
    // The default is unusable: the first other application that takes the scheme, as GIO
    // itself falls back when no default is set.
    const std::string type = "x-scheme-handler/" + scheme_;
    GList* all = gio.appInfoGetAllForType(type.c_str());
    for (GList* it = all; it && !found; it = it->next) {
      auto* app = static_cast<GAppInfo*>(it->data);
      if (usable(app)) found = static_cast<GAppInfo*>(gio.objectRef(app));
    }
    gio.listFreeFull(all, gio.objectUnref);
  }
  if (app_) gio.objectUnref(app_);
  app_ = found;
}

namespace {

// An entry with DBusActivatable=true is started by GIO through org.freedesktop.Application.Open,
// which some SMS apps refuse ("Application does not open files"; chatty 0.8) without GIO's
// launch learning of it. The same entry read with DBusActivatable=false starts by its Exec line,
// which they all take; a running app then opens the conversation itself. Null when the entry
// is not D-Bus-activatable or cannot be read again.
GAppInfo* startedByExec(GAppInfo* app) {
  const Library& gio = library();
  if (!gio.typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(app), gio.desktopAppInfoGetType())) return nullptr;
  auto* entry = reinterpret_cast<GDesktopAppInfo*>(app);
  const char* file = gio.desktopAppInfoGetFilename(entry);
  if (!file || !gio.desktopAppInfoGetBoolean(entry, "DBusActivatable")) return nullptr;
  GKeyFile* keys = gio.keyFileNew();
  GAppInfo* byExec = nullptr;
  if (gio.keyFileLoadFromFile(keys, file, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
    gio.keyFileSetBoolean(keys, G_KEY_FILE_DESKTOP_GROUP, "DBusActivatable", FALSE);
    byExec = reinterpret_cast<GAppInfo*>(gio.desktopAppInfoNewFromKeyfile(keys));
  }
  gio.keyFileUnref(keys);
  return byExec;
}

}  // namespace

std::string SchemeHandler::desktopId() const {
  if (!app_) return {};
  const char* id = library().appInfoGetId(app_);
  return id ? id : "";
}

bool SchemeHandler::launch(const std::string& uri) const {
  if (!app_) return false;
  GAppInfo* byExec = startedByExec(app_);
  GAppInfo* const app = byExec ? byExec : app_;
  GList uris{};
  uris.data = const_cast<char*>(uri.c_str());
  GError* error = nullptr;
  const Library& gio = library();
  gboolean started = FALSE;
  // Under the script driver standard input holds the commands and standard output is the
  // transcript: the SMS app started from here gets neither (its errors still reach the console).
  const bool desktopEntry =
      gio.typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(app), gio.desktopAppInfoGetType());
  const int nothing = desktopEntry ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (nothing >= 0) {
    started = gio.desktopAppInfoLaunchWithFds(reinterpret_cast<GDesktopAppInfo*>(app), &uris, nullptr,
                                              G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nothing,
                                              nothing, -1, &error);
    close(nothing);
  } else {
    started = gio.appInfoLaunchUris(app, &uris, nullptr, &error);
  }
  if (error) {
    std::fprintf(stderr, "veyrol: could not start %s: %s\n", desktopId().c_str(), error->message);
    library().errorFree(error);
  }
  if (byExec) gio.objectUnref(byExec);
  return started;
}

}  // namespace veyrol::qt::gio
