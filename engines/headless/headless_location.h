#pragma once
// The position a script gives.

#include <string>

#include "services/location.h"

namespace veyrol::headless {

// The position a script gives: none (0 and 0) until told otherwise. A read answers at once.
class HeadlessLocation : public platform::Location {
 public:
  void start() override { running_ = true; }
  void stop() override { running_ = false; }
  platform::LocationReading read() override {
    ++reads_;
    return reading_;
  }
  void setFix(double latitude, double longitude) { reading_ = {0, "", latitude, longitude}; }
  void setNoFix() { reading_ = {}; }
  void setError(std::string message) { reading_ = {1, std::move(message), 0, 0}; }
  bool running() const { return running_; }
  int reads() const { return reads_; }

 private:
  platform::LocationReading reading_;
  bool running_ = false;
  int reads_ = 0;
};

}  // namespace veyrol::headless
