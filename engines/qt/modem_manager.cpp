/*
 * Finds a modem and sends SMS through ModemManager on the system bus, using libmm-glib opened at
 * run time. A look runs in two asynchronous steps, first the bus and then the manager object, and
 * every caller waiting for it is told at its end, whether it worked or not. After that, modem()
 * reports whether a message could go now, and send() starts a Sending that creates the SMS and
 * then sends it. The results arrive as GLib callbacks, so a GLib main context has to run, and each
 * callback must cope with its owner having gone or cancelled in the meantime.
 */
#include "engines/qt/modem_manager.h"

#include <dlfcn.h>
#include <libmm-glib.h>

#include <cstdio>

#include "engines/qt/dl_symbol.h"

namespace veyrol::qt::mm {

namespace {

// libmm-glib brings GIO, GObject and the rest with it: opened with the first look, its
// functions found by name (declarations from its headers, code from the library).
struct Library {
  bool loaded = false;
  // Set whenever loaded is false; lookUp hands it on as the reason of the failed look.
  std::string error;
  decltype(&g_bus_get) busGet = nullptr;
  decltype(&g_bus_get_finish) busGetFinish = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_cancellable_new) cancellableNew = nullptr;
  decltype(&g_cancellable_cancel) cancellableCancel = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&g_dbus_error_strip_remote_error) stripRemoteError = nullptr;
  decltype(&g_dbus_object_manager_get_objects) managerGetObjects = nullptr;
  decltype(&g_dbus_object_manager_client_get_name_owner) managerNameOwner = nullptr;
  decltype(&g_dbus_proxy_set_default_timeout) proxySetDefaultTimeout = nullptr;
  decltype(&g_list_free_full) listFreeFull = nullptr;
  decltype(&g_free) free = nullptr;
  decltype(&mm_manager_new) managerNew = nullptr;
  decltype(&mm_manager_new_finish) managerNewFinish = nullptr;
  decltype(&mm_object_get_path) objectGetPath = nullptr;
  decltype(&mm_object_peek_modem) objectPeekModem = nullptr;
  decltype(&mm_object_peek_modem_messaging) objectPeekMessaging = nullptr;
  decltype(&mm_modem_get_state) modemGetState = nullptr;
  decltype(&mm_modem_get_sim_path) modemGetSimPath = nullptr;
  decltype(&mm_modem_get_unlock_required) modemGetUnlockRequired = nullptr;
  decltype(&mm_sms_properties_new) propertiesNew = nullptr;
  decltype(&mm_sms_properties_set_text) propertiesSetText = nullptr;
  decltype(&mm_sms_properties_set_number) propertiesSetNumber = nullptr;
  decltype(&mm_modem_messaging_create) messagingCreate = nullptr;
  decltype(&mm_modem_messaging_create_finish) messagingCreateFinish = nullptr;
  decltype(&mm_sms_send) smsSend = nullptr;
  decltype(&mm_sms_send_finish) smsSendFinish = nullptr;
};

const Library& library() {
  static const Library lib = [] {
    Library l;
    // Kept open for the rest of the run: GLib's types live as long as the process.
    void* h = ::dlopen("libmm-glib.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      l.error = std::string("ModemManager's library cannot be loaded: ") + ::dlerror();
      return l;
    }
    // The chain stops at the first function not found, so loaded means that every pointer is set.
    // Code past lookUp's check of it calls them without testing each one.
    l.loaded = findSymbol(h, "g_bus_get", l.busGet) && findSymbol(h, "g_bus_get_finish", l.busGetFinish) &&
               findSymbol(h, "g_object_unref", l.objectUnref) && findSymbol(h, "g_cancellable_new", l.cancellableNew) &&
               findSymbol(h, "g_cancellable_cancel", l.cancellableCancel) && findSymbol(h, "g_error_free", l.errorFree) &&
               findSymbol(h, "g_dbus_error_strip_remote_error", l.stripRemoteError) &&
               findSymbol(h, "g_dbus_object_manager_get_objects", l.managerGetObjects) &&
               findSymbol(h, "g_dbus_object_manager_client_get_name_owner", l.managerNameOwner) &&
               findSymbol(h, "g_dbus_proxy_set_default_timeout", l.proxySetDefaultTimeout) &&
               findSymbol(h, "g_list_free_full", l.listFreeFull) && findSymbol(h, "g_free", l.free) &&
               findSymbol(h, "mm_manager_new", l.managerNew) && findSymbol(h, "mm_manager_new_finish", l.managerNewFinish) &&
               findSymbol(h, "mm_object_get_path", l.objectGetPath) && findSymbol(h, "mm_object_peek_modem", l.objectPeekModem) &&
               findSymbol(h, "mm_object_peek_modem_messaging", l.objectPeekMessaging) &&
               findSymbol(h, "mm_modem_get_state", l.modemGetState) && findSymbol(h, "mm_modem_get_sim_path", l.modemGetSimPath) &&
               findSymbol(h, "mm_modem_get_unlock_required", l.modemGetUnlockRequired) &&
               findSymbol(h, "mm_sms_properties_new", l.propertiesNew) &&
               findSymbol(h, "mm_sms_properties_set_text", l.propertiesSetText) &&
               findSymbol(h, "mm_sms_properties_set_number", l.propertiesSetNumber) &&
               findSymbol(h, "mm_modem_messaging_create", l.messagingCreate) &&
               findSymbol(h, "mm_modem_messaging_create_finish", l.messagingCreateFinish) &&
               findSymbol(h, "mm_sms_send", l.smsSend) && findSymbol(h, "mm_sms_send_finish", l.smsSendFinish);
    if (!l.loaded) l.error = "the ModemManager library found lacks functions to send with";
    return l;
  }();
  return lib;
}

// A GError's message without GDBus's "GDBus.Error:name: " in front; frees the error.
std::string takeMessage(GError* error) {
  // Callers may pass null, and the answer is never empty, so it can be shown as it is.
  if (!error) return "ModemManager gave no reason";
  const Library& lib = library();
  lib.stripRemoteError(error);
  std::string message = error->message ? error->message : "";
  lib.errorFree(error);
  return message.empty() ? "ModemManager gave no reason" : message;
}

// What the look gave the callbacks: the manager, while it is alive.
struct Pending {
  // Not to be touched before alive has been checked: the ModemManager may be destroyed while a
  // call is on its way.
  ModemManager* self;
  std::weak_ptr<int> alive;
};

// GDBus gives up on a call after this long; the caller's own deadline (30 s for the whole
// send) comes first and says so in its own words.
constexpr int kCallTimeoutMs = 40000;

// One SMS on its way: Create, then Send. It owns itself until the last callback.
class Sending : public ModemManager::Request, public std::enable_shared_from_this<Sending> {
 public:
  explicit Sending(std::function<void(const SendResult&)> done) : done_(std::move(done)) {}
  ~Sending() override {
    const Library& lib = library();
    if (sms_) lib.objectUnref(sms_);
    if (cancellable_) lib.objectUnref(cancellable_);
  }
  // Emptying done_ first makes sure the caller hears nothing more, not even the cancellation's own
  // error. The object stays until GLib has delivered the pending callback, which releases it
  // through finish. A Send already handed to the bus may still go out: cancelling only stops the
  // wait for its answer.
  void cancel() override {
    done_ = {};
    if (cancellable_) library().cancellableCancel(cancellable_);
  }

  void start(MMModemMessaging* messaging, const std::string& number, const std::string& text) {
    const Library& lib = library();
    cancellable_ = lib.cancellableNew();
    // The timeout belongs to the proxy, so this one covers Create only; the SMS gets a proxy of
    // its own, and created sets it there again before Send.
    lib.proxySetDefaultTimeout(reinterpret_cast<GDBusProxy*>(messaging), kCallTimeoutMs);
    MMSmsProperties* properties = lib.propertiesNew();
    lib.propertiesSetText(properties, text.c_str());
    lib.propertiesSetNumber(properties, number.c_str());
    // The callbacks get a bare pointer, so the object holds itself until finish lets go. It must
    // therefore already be owned by a shared_ptr when start is called, as send does with
    // make_shared.
    keep_ = shared_from_this();
    lib.messagingCreate(messaging, properties, cancellable_, &Sending::created, this);
    lib.objectUnref(properties);
  }

 private:
  static void created(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Sending*>(data);
    const Library& lib = library();
    GError* error = nullptr;
    self->sms_ = lib.messagingCreateFinish(reinterpret_cast<MMModemMessaging*>(source), result, &error);
    if (!self->sms_) return self->finish({false, takeMessage(error)});
    // Cancelled after Create had already succeeded: the SMS exists but is not sent. With done_
    // empty, finish reports nothing and only releases the object.
    if (!self->done_) return self->finish({});
    lib.proxySetDefaultTimeout(reinterpret_cast<GDBusProxy*>(self->sms_), kCallTimeoutMs);
    lib.smsSend(self->sms_, self->cancellable_, &Sending::sent, self);
  }
  static void sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Sending*>(data);
    GError* error = nullptr;
    if (library().smsSendFinish(reinterpret_cast<MMSms*>(source), result, &error))
      self->finish({true, ""});
    else
      self->finish({false, takeMessage(error)});
  }
  void finish(const SendResult& result) {
    // Moved out before the call, so that done may call cancel or drop its Request without
    // destroying the function that is running. keep_ is let go last, because nothing of this
    // object may be used afterwards.
    auto done = std::move(done_);
    done_ = {};
    if (done) done(result);
    keep_.reset();  // may destroy this
  }

  std::function<void(const SendResult&)> done_;
  // Both this and sms_ are references owned here and given back in the destructor.
  GCancellable* cancellable_ = nullptr;
  MMSms* sms_ = nullptr;
  std::shared_ptr<Sending> keep_;
};

}  // namespace

ModemManager::~ModemManager() {
  // A look still on its way is not stopped; its callback finds alive expired and only releases
  // what it received.
  if (manager_) library().objectUnref(manager_);
}

void ModemManager::lookUp(std::function<void()> ready) {
  // With the look already over, ready runs before lookUp returns, as it also does when the library
  // cannot be loaded. Callers must not count on it coming later.
  if (lookedUp()) {
    if (ready) ready();
    return;
  }
  if (ready) waiting_.push_back(std::move(ready));
  // One look serves all callers: those who come meanwhile are only added to waiting_.
  if (state_ == State::Looking) return;
  const Library& lib = library();
  if (!lib.loaded) {
    state_ = State::Failed;
    failure_ = lib.error;
    finishLook();
    return;
  }
  state_ = State::Looking;
  lib.busGet(G_BUS_TYPE_SYSTEM, nullptr, reinterpret_cast<GAsyncReadyCallback>(&ModemManager::busReady),
             new Pending{this, life_});
}

void ModemManager::busReady(void*, void* result, void* data) {
  // Takes the Pending back, so each early return frees it; only the step on to managerReady
  // releases it to the next callback.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  const Library& lib = library();
  GError* error = nullptr;
  GDBusConnection* bus = lib.busGetFinish(static_cast<GAsyncResult*>(result), &error);
  // The call's outcome must still be fetched and released, but self is no longer valid here.
  if (pending->alive.expired()) {
    if (bus) lib.objectUnref(bus);
    if (error) lib.errorFree(error);
    return;
  }
  ModemManager* self = pending->self;
  if (!bus) {
    self->state_ = State::Failed;
    self->failure_ = "no system bus: " + takeMessage(error);
    self->finishLook();
    return;
  }
  // Without auto-start: a phone without ModemManager must not start one for a message.
  lib.managerNew(bus, G_DBUS_OBJECT_MANAGER_CLIENT_FLAGS_DO_NOT_AUTO_START, nullptr,
                 reinterpret_cast<GAsyncReadyCallback>(&ModemManager::managerReady), pending.release());
  lib.objectUnref(bus);  // the manager keeps its own reference
}

void ModemManager::managerReady(void*, void* result, void* data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  const Library& lib = library();
  GError* error = nullptr;
  MMManager* manager = lib.managerNewFinish(static_cast<GAsyncResult*>(result), &error);
  if (pending->alive.expired()) {
    if (manager) lib.objectUnref(manager);
    if (error) lib.errorFree(error);
    return;
  }
  ModemManager* self = pending->self;
  if (!manager) {
    self->state_ = State::Failed;
    self->failure_ = "ModemManager cannot be reached: " + takeMessage(error);
  } else {
    self->manager_ = manager;
    self->state_ = State::Ready;
  }
  self->finishLook();
}

void ModemManager::finishLook() {
  // The list is taken out first, since a ready function may call lookUp again and change waiting_
  // during the loop. state_ is settled before finishLook is called, so each of them sees the
  // look's outcome.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& ready : waiting) ready();
}

namespace {

// The modem of an object, and whether it can send now; why not in `why`.
bool canSend(MMObject* object, std::string& why) {
  const Library& lib = library();
  MMModem* modem = lib.objectPeekModem(object);
  if (!modem) {
    why = "the modem is not ready";
    return false;
  }
  const char* sim = lib.modemGetSimPath(modem);
  // D-Bus has no null object path; "/" stands for none.
  if (!sim || std::string(sim) == "/" || !*sim) {
    why = "no SIM in the modem";
    return false;
  }
  const MMModemLock lock = lib.modemGetUnlockRequired(modem);
  const MMModemState state = lib.modemGetState(modem);
  // Asked before the registration: a locked modem's state also lies below REGISTERED, and would
  // otherwise be reported as missing a network.
  if (state == MM_MODEM_STATE_LOCKED || (lock != MM_MODEM_LOCK_NONE && lock != MM_MODEM_LOCK_UNKNOWN)) {
    why = "the SIM is locked";
    return false;
  }
  // The states are ordered, and those above REGISTERED are the ones of a data connection, so a
  // modem that is connected passes as well.
  if (state < MM_MODEM_STATE_REGISTERED) {
    why = "the modem is not registered on a network";
    return false;
  }
  return true;
}

// The first object, by path, that has Messaging (paths end in the modem's number).
MMObject* firstMessaging(GList* objects) {
  const Library& lib = library();
  MMObject* first = nullptr;
  std::string firstPath;
  for (GList* it = objects; it; it = it->next) {
    auto* object = static_cast<MMObject*>(it->data);
    if (!lib.objectPeekMessaging(object)) continue;
    std::string path = lib.objectGetPath(object);
    // A shorter path comes first, and equal lengths compare as text, which puts the numbers in
    // order: .../Modem/9 is chosen before .../Modem/10, where a plain text comparison would take
    // 10.
    if (!first || path.size() < firstPath.size() || (path.size() == firstPath.size() && path < firstPath)) {
      first = object;
      firstPath = std::move(path);
    }
  }
  // Borrowed from the list: it has to be used before the caller frees the list with its
  // references.
  return first;
}

}  // namespace

Modem ModemManager::modem() const {
  if (state_ == State::Idle || state_ == State::Looking) return {false, "", "ModemManager was not asked yet"};
  if (state_ == State::Failed) return {false, "", failure_};
  const Library& lib = library();
  auto* client = reinterpret_cast<GDBusObjectManagerClient*>(manager_);
  // The manager object outlives the service, so whether ModemManager runs is asked anew each time.
  // The name is a copy to be freed; null means that nobody owns it.
  gchar* owner = lib.managerNameOwner(client);
  if (!owner) return {false, "", "ModemManager is not running"};
  lib.free(owner);
  GList* objects = lib.managerGetObjects(reinterpret_cast<GDBusObjectManager*>(manager_));
  Modem found;
  if (MMObject* object = firstMessaging(objects)) {
    // Set even when the modem cannot send, so a caller can tell a modem that is not ready from
    // none at all.
    found.path = lib.objectGetPath(object);
    found.found = canSend(object, found.why);
    if (found.found) found.why.clear();
  } else {
    found.why = "no modem";
  }
  lib.listFreeFull(objects, lib.objectUnref);
  return found;
}

std::shared_ptr<ModemManager::Request> ModemManager::send(const std::string& number, const std::string& text,
                                                          std::function<void(const SendResult&)> done) {
  // Null, here or when no object has Messaging, means that nothing was started and done will not
  // be called. canSend is not asked: a modem that cannot send is reported by ModemManager's own
  // error through done.
  if (state_ != State::Ready) return nullptr;
  const Library& lib = library();
  GList* objects = lib.managerGetObjects(reinterpret_cast<GDBusObjectManager*>(manager_));
  MMObject* object = firstMessaging(objects);
  std::shared_ptr<Sending> sending;
  if (object) {
    sending = std::make_shared<Sending>(std::move(done));
    // The messaging proxy is only borrowed from the object, but the pending call holds its own
    // reference to it, so the list can be freed right after.
    sending->start(lib.objectPeekMessaging(object), number, text);
  }
  lib.listFreeFull(objects, lib.objectUnref);
  // Dropping the returned pointer does not stop the message, as the Sending keeps itself; only
  // cancel does.
  return sending;
}

}  // namespace veyrol::qt::mm
