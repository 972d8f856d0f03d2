#pragma once
// LocationRecord: the last known position, written only by the Map screen, and the Control
// clock's text, written only by the Control screen. Lives for the whole run; never saved.

#include <string>

namespace veyrol {

struct LocationRecord {
  double currentLatitude = 0;
  double currentLongitude = 0;
  std::string timeStamp;
};
LocationRecord& locationRecord();

}  // namespace veyrol
