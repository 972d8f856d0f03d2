#pragma once
// The device's position and street addresses. A read answers at once; lookups answer later,
// through the runtime's event sink, and the returned handle cancels them.

#include <functional>
#include <optional>
#include <string>

#include "services/subscription.h"

namespace veyrol::platform {

// Either an error (code not 0, with a message) or a position; 0 and 0 while there is none yet.
struct LocationReading {
  int errorCode = 0;
  std::string errorMessage;
  double latitude = 0, longitude = 0;
};

class Location {
 public:
  virtual ~Location() = default;
  // Positioning runs only between start and stop (while a map view is on screen).
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual LocationReading read() = 0;
  // Positioning is about to start: the platform may load what it needs meanwhile, without
  // reading a position.
  virtual void prepare() {}
};

struct AddressParts {
  std::optional<std::string> houseNumber, street, city, postalCode;
};

struct NearestAddressResult {
  bool isError = false;
  std::string errorMessage;
  AddressParts address;
};

struct AddressSearchResult {
  bool isError = false;
  std::string errorMessage;
  double latitude = 0, longitude = 0;
};

class Geocoder {
 public:
  virtual ~Geocoder() = default;
  [[nodiscard]] virtual Subscription nearestAddress(double latitude, double longitude,
                                                    std::function<void(const NearestAddressResult&)> onResult) = 0;
  [[nodiscard]] virtual Subscription search(const std::string& text,
                                            std::function<void(const AddressSearchResult&)> onResult) = 0;
};

}  // namespace veyrol::platform
