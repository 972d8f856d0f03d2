#pragma once
// Every service an engine provides, by kind; main wires one set and hands it to the runtime.
// The optional kinds are null where the platform has none.

#include "platform/api/alerts.h"
#include "platform/api/clock.h"
#include "platform/api/console.h"
#include "platform/api/display.h"
#include "platform/api/files.h"
#include "platform/api/lifecycle.h"
#include "platform/api/native_input.h"
#include "platform/api/sms.h"
#include "platform/api/system_facts.h"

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
  SmsComposer* sms = nullptr;
  NativeInput* input = nullptr;
  SystemFacts* facts = nullptr;
  Lifecycle* lifecycle = nullptr;
  // Optional.
  Location* location = nullptr;
  Geocoder* geocoder = nullptr;
  MapViews* maps = nullptr;
  Effects* effects = nullptr;
};

}  // namespace veyrol::platform
