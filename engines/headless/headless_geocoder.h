#pragma once
// Address lookups answered from a script's answers, later on the engine's time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "services/location.h"
#include "services/subscription.h"

namespace veyrol::headless {

// Lookups answer kAnswerDelayMs of engine time after the request, with the answer set when
// the request was made. Until a script sets one, both answer with an error.
class HeadlessGeocoder : public platform::Geocoder {
 public:
  static constexpr double kAnswerDelayMs = 200;
  static constexpr const char* kNoAddress = "Unable to geocode";
  static constexpr const char* kNoMatch = "No place matches the address";

  HeadlessGeocoder();
  platform::Subscription nearestAddress(double latitude, double longitude,
                                        std::function<void(const platform::NearestAddressResult&)> onResult) override;
  platform::Subscription search(const std::string& text,
                                std::function<void(const platform::AddressSearchResult&)> onResult) override;

  // The answer to every later lookup of that kind.
  void setNearest(platform::NearestAddressResult answer) { nearest_ = std::move(answer); }
  void setSearch(platform::AddressSearchResult answer) { search_ = std::move(answer); }
  // Answers come through the runtime, from one of its timers.
  void attach(display::Runtime* runtime) { runtime_ = runtime; }

  struct Request {
    std::string kind;  // "nearest" or "search"
    double latitude = 0, longitude = 0;
    std::string text;
  };
  const std::vector<Request>& requests() const { return requests_; }
  // Lookups asked for and neither answered nor cancelled.
  std::size_t pending() const { return pending_.size(); }

 private:
  platform::Subscription answerLater(std::function<void()> answer);

  display::Runtime* runtime_ = nullptr;
  platform::NearestAddressResult nearest_;
  platform::AddressSearchResult search_;
  std::vector<Request> requests_;
  std::map<std::uint64_t, platform::Subscription> pending_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veyrol::headless
