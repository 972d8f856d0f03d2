#pragma once
// Numbers and the text the app writes for them: at most 14 significant digits, plain unless tiny
// or huge, the same in every locale.

namespace veyrol::test {

struct NumberCase {
  double value;
  const char* text;
};

inline constexpr NumberCase kNumberCases[] = {
    {12.5, "12.5"},
    {0, "0"},
    {-0.0, "0"},
    {-2, "-2"},
    {6, "6"},
    {1, "1"},
    {48.8584, "48.8584"},
    {-33.8688, "-33.8688"},
    {2.0, "2"},
    {0.1 + 0.2, "0.3"},  // 14 significant digits hide the binary residue
    {1.0 / 3, "0.33333333333333"},
    {12345678901234, "12345678901234"},
    {-12345678901234, "-12345678901234"},
    {99999999999999, "99999999999999"},
    {1e14, "1e+14"},
    {1e15, "1e+15"},
    {123456789012344, "1.2345678901234e+14"},
    {0.0001, "0.0001"},
    {0.00012, "0.00012"},
    {0.00001, "1e-05"},
    {-0.00001, "-1e-05"},
};

}  // namespace veyrol::test
