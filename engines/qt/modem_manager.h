#pragma once
// Sending a text through ModemManager, the daemon the phone's own SMS apps use, with its client
// library libmm-glib: the first modem that offers Messaging, Create then Send, every step
// asynchronous. Free of Qt (GLib's headers and Qt's keywords do not mix); the callbacks come from
// GLib's main context, which Qt's event loop runs. The library (and GIO behind it) is opened with
// the first look, not at start-up.

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _MMManager MMManager;

namespace veyrol::qt::mm {

struct SendResult {
  bool sent = false;
  std::string reason;  // why not, in ModemManager's words where it gave them
};

// What a look at ModemManager found.
struct Modem {
  bool found = false;
  std::string path;  // its object path
  std::string why;   // when none: why not ("ModemManager is not running", ...)
};

class ModemManager {
 public:
  ModemManager() = default;
  ~ModemManager();
  ModemManager(const ModemManager&) = delete;
  ModemManager& operator=(const ModemManager&) = delete;

  // Connects to the system bus and ModemManager once; ready runs when that is done (at once when
  // it was done before). It follows modems coming and going from then on.
  void lookUp(std::function<void()> ready);
  bool lookedUp() const { return state_ == State::Ready || state_ == State::Failed; }
  bool looking() const { return state_ == State::Looking; }
  // The first modem with Messaging, as the last look saw them.
  Modem modem() const;

  // A send under way; cancel() drops its answer and stops what can still be stopped.
  class Request {
   public:
    virtual ~Request() = default;
    virtual void cancel() = 0;
  };
  // Creates the SMS on the first modem with Messaging and sends it; done runs once, later.
  // Null, and done never runs, when there is no such modem (ask modem() first).
  std::shared_ptr<Request> send(const std::string& number, const std::string& text,
                                std::function<void(const SendResult&)> done);

 private:
  enum class State { Idle, Looking, Ready, Failed };
  static void busReady(void* source, void* result, void* self);
  static void managerReady(void* source, void* result, void* self);
  void finishLook();

  State state_ = State::Idle;
  std::string failure_;
  MMManager* manager_ = nullptr;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::vector<std::function<void()>> waiting_;
};

}  // namespace veyrol::qt::mm
