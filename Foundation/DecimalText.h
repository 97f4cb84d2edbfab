#pragma once

// Numbers in log lines as the system prints them: the shortest decimal that reads back as
// exactly the same double, always with a fraction or an exponent ("1.0", "0.5", "0.123",
// "1e-05", "1e+16"), and "inf", "-inf" or "nan". Any thread.

#include <string>

namespace lumaro {

std::string decimalText(double value);

}  // namespace lumaro
