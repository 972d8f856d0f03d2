/*
 * Composes the message bodies by joining ready-made texts, without keeping state.
 */
#include "messaging/message_bodies.h"

#include "base/number_text.h"

namespace veyrol::messaging {

namespace {
// The match is exact: "0" becomes empty, while "0.0" would be kept.
std::string known(const std::string& coordinate) { return coordinate == "0" ? "" : coordinate; }
}  // namespace

std::string coordinateText(double degrees) { return numberText(degrees); }

std::string parkingNoticeBody(int level, const std::string& clock, const std::string& latitude,
                              const std::string& longitude) {
  // The label and comma stay without a position: two "0" texts leave "Location : , ".
  return "Parked at Level " + numberText(level) + " at " + clock + "\n" + "Location : " + known(latitude) +
         ", " + known(longitude);
}

std::string relayCommandBody(int relay, bool on) {
  return "r" + std::to_string(relay) + (on ? "on" : "off");
}

std::string startingNoticeBody(const std::string& clock, const std::string& latitude,
                               const std::string& longitude) {
  // Latitude alone decides whether the label and comma appear; longitude is tested separately, so
  // "0" and "5" leave just "5".
  std::string from = latitude == "0" ? "" : "from Location : " + latitude + " , ";
  return "Starting at " + clock + "\n" + from + known(longitude);
}

std::string sosMessageBody(const std::string& locationText, const std::string& clock) {
  return locationText + "\n" + "at : " + clock;
}

}  // namespace veyrol::messaging
