#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Settings every new web request reads when it is made. Main thread only;
// a change applies to requests made after it.

// Downloads stay in memory: a body larger than this is refused (a declared
// length at once, a growing body when it passes the bound).
constexpr int64_t kDefaultMaximumWebRequestSize = int64_t(512) * 1024 * 1024;
int64_t GetMaximumWebRequestSize();
// Sizes reach scripts as int: refuses values below 1 or from 2^31 on with an
// error, keeping the current bound.
void SetMaximumWebRequestSize(int64_t bytes);

// The web address the user agent names in parentheses.
constexpr const char* kDefaultWebRequestUserAgentAddress = "https://korva.invalid";
const std::string& GetWebRequestUserAgentAddress();
void SetWebRequestUserAgentAddress(std::string_view address);
// "KorvaPlayer/", the engine version and the address in parentheses.
std::string GetWebRequestUserAgent();
