#pragma once
// Every service an engine provides, by kind; main wires one set and hands it to the runtime.
// The optional kinds are null where the platform has none.

#include "services/alerts.h"
#include "services/clock.h"
#include "services/console.h"
#include "services/display.h"
#include "services/files.h"
#include "services/lifecycle.h"
#include "services/native_input.h"
#include "services/sms.h"
#include "services/system_facts.h"
#include "services/thread_post.h"

namespace veyrol::platform {

class Location;
class Geocoder;
class MapViews;
class Effects;

struct Services {
  Clock* clock = nullptr;
  Console* console = nullptr;
  Files* files = nullptr;
  Display* display = nullptr;
  AlertPresenter* alerts = nullptr;
  SmsSender* sms = nullptr;
  NativeInput* input = nullptr;
  SystemFacts* facts = nullptr;
  Lifecycle* lifecycle = nullptr;
  // Optional.
  Location* location = nullptr;
  Geocoder* geocoder = nullptr;
  MapViews* maps = nullptr;
  Effects* effects = nullptr;
  // Where there is none, work that could run on another thread runs on the engine's own.
  ThreadPost* threadPost = nullptr;
};

}  // namespace veyrol::platform
