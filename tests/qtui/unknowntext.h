// The text the test runner's application shows for an exception of no known kind.
#pragma once

namespace qtuitest {

inline constexpr char SUnknown[] = "No known kind";

}  // namespace qtuitest
