#pragma once

// The application's fixed web addresses, shown as links on the onboarding's voice-tool page.
// Each is the site's root page with one "utm_source" naming our own web site. Any thread.

#include <string>

namespace kestrune::AppLinks {

// The Doubao input method's web site.
const std::string& doubaoInputMethod();
// The Melra voice tool's web site.
const std::string& melraWebsite();

}  // namespace kestrune::AppLinks
