#include "Kestrune/app_links/AppLinks.h"

namespace kestrune::AppLinks {

const std::string& doubaoInputMethod() {
  static const std::string address = "https://shurufa.doubao.com/?utm_source=lumaro.app";
  return address;
}

const std::string& melraWebsite() {
  static const std::string address = "https://melra.ai/?utm_source=lumaro.app";
  return address;
}

}  // namespace kestrune::AppLinks
