#pragma once
// The texts of the four kinds of message. A coordinate whose text is "0" stands for no
// position and is left out.

#include <string>

namespace veyrol::messaging {

std::string coordinateText(double degrees);

std::string parkingNoticeBody(int level, const std::string& clock, const std::string& latitude,
                              const std::string& longitude);
std::string relayCommandBody(int relay, bool on);
std::string startingNoticeBody(const std::string& clock, const std::string& latitude,
                               const std::string& longitude);
std::string sosMessageBody(const std::string& locationText, const std::string& clock);

}  // namespace veyrol::messaging
