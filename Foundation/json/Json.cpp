#include "Foundation/json/Json.h"

#include <algorithm>

#include <fmt/format.h>

namespace lumaro::json {

std::string_view toString(DecodeErrorKind kind) {
  switch (kind) {
    case DecodeErrorKind::typeMismatch:
      return "typeMismatch";
    case DecodeErrorKind::valueNotFound:
      return "valueNotFound";
    case DecodeErrorKind::keyNotFound:
      return "keyNotFound";
    case DecodeErrorKind::dataCorrupted:
      return "dataCorrupted";
  }
  return "dataCorrupted";
}

std::string DecodeError::description() const {
  std::string text(toString(kind));
  if (!codingPath.empty()) {
    text += " at " + codingPath;
  }
  if (!detail.empty()) {
    text += ": " + detail;
  }
  return text;
}

std::string CodingPath::render() const {
  std::vector<const CodingPath*> chain;
  for (const CodingPath* p = this; p && p->parent_; p = p->parent_) {
    chain.push_back(p);
  }
  std::string text;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->index_ != kNoIndex) {
      text += fmt::format("[{}]", (*it)->index_);
    } else {
      if (!text.empty())
        text += ".";
      text += (*it)->key_;
    }
  }
  return text;
}

namespace {

std::string_view kindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "Bool";
    case Json::value_t::string:
      return "String";
    case Json::value_t::array:
      return "Array";
    case Json::value_t::object:
      return "Dictionary";
    default:
      return "number";
  }
}

void write(std::string& out, const Json& j, const Format& format, int depth) {
  auto newline = [&](int level) {
    if (format.pretty) {
      out.push_back('\n');
      out.append(static_cast<std::size_t>(level) * 2, ' ');
    }
  };
  if (j.is_object()) {
    if (j.empty()) {
      out += "{}";
      return;
    }
    std::vector<const std::string*> keys;
    for (const auto& [key, value] : j.items()) {
      keys.push_back(&key);
    }
    if (format.sortedKeys) {
      std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
    }
    out.push_back('{');
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0)
        out.push_back(',');
      newline(depth + 1);
      out += Json(*keys[i]).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += format.pretty ? " : " : ":";
      write(out, j.at(*keys[i]), format, depth + 1);
    }
    newline(depth);
    out.push_back('}');
  } else if (j.is_array()) {
    if (j.empty()) {
      out += "[]";
      return;
    }
    out.push_back('[');
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (i > 0)
        out.push_back(',');
      newline(depth + 1);
      write(out, j[i], format, depth + 1);
    }
    newline(depth);
    out.push_back(']');
  } else if (j.is_number_float()) {
    // Shortest round-trip form; whole numbers without a trailing ".0", as the platform writes.
    std::string text = j.dump();
    if (text.size() > 2 && text.ends_with(".0")) {
      text.resize(text.size() - 2);
    }
    out += text;
  } else {
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

Unexpected<DecodeError> typeMismatch(const CodingPath& path, std::string_view expected,
                                     const Json& found) {
  if (found.is_null()) {
    return decodeFailure(DecodeErrorKind::valueNotFound, path,
                         "expected " + std::string(expected) + " but found null");
  }
  return decodeFailure(
      DecodeErrorKind::typeMismatch, path,
      "expected " + std::string(expected) + " but found " + std::string(kindOf(found)));
}

Expected<Uuid, DecodeError> Coder<Uuid>::decode(const Json& j, const CodingPath& path) {
  if (!j.is_string())
    return typeMismatch(path, "String", j);
  if (auto uuid = Uuid::parse(j.get_ref<const std::string&>()))
    return *uuid;
  return decodeFailure(DecodeErrorKind::dataCorrupted, path,
                       "attempted to decode UUID from invalid UUID string");
}

Expected<Bytes, DecodeError> Coder<Bytes>::decode(const Json& j, const CodingPath& path) {
  if (!j.is_string())
    return typeMismatch(path, "String", j);
  if (auto bytes = fromBase64(j.get_ref<const std::string&>()))
    return *bytes;
  return decodeFailure(DecodeErrorKind::dataCorrupted, path,
                       "encountered Data is not valid Base64");
}

std::string stringLiteral(std::string_view text) {
  return dump(Json(std::string(text)));
}

DecodeResult<std::string> decodeString(std::string_view text) {
  return decode<std::string>(text);
}

std::string dump(const Json& json, Format format) {
  std::string out;
  write(out, json, format, 0);
  return out;
}

namespace {

// Deeper documents are refused before parsing so that no recursive walk (destruction, dumping,
// decoding) can exhaust the stack. No stored format of the system nests anywhere near this.
constexpr int kMaximumDepth = 256;

bool nestsTooDeeply(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaximumDepth)
        return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

Expected<Json, DecodeError> parse(std::string_view text) {
  if (nestsTooDeeply(text)) {
    return decodeFailure(DecodeErrorKind::dataCorrupted, CodingPath(),
                         "the given data nests too deeply");
  }
  Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded()) {
    return decodeFailure(DecodeErrorKind::dataCorrupted, CodingPath(),
                         "the given data was not valid JSON");
  }
  return json;
}

}  // namespace lumaro::json
