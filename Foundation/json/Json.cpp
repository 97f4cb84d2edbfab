#include "Foundation/json/Json.h"

#include <algorithm>
#include <string_view>
#include <vector>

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

// Writes a document into one string through one serializer of the library, so that keys and
// leaves are escaped and formatted as the library dumps them without a string of their own each.
class Writer {
 public:
  Writer(std::string& out, const Format& format)
      : out_(out),
        format_(format),
        serializer_(nlohmann::detail::output_adapter<char>(out), ' ',
                    Json::error_handler_t::replace) {}

  void write(const Json& j, int depth) {
    if (j.is_object()) {
      writeObject(j.get_ref<const Json::object_t&>(), depth);
    } else if (j.is_array()) {
      writeArray(j.get_ref<const Json::array_t&>(), depth);
    } else if (j.is_number_float()) {
      // Shortest round-trip form; whole numbers without a trailing ".0", as the platform writes.
      const std::size_t start = out_.size();
      serializer_.dump(j, false, false, 0);
      if (out_.size() - start > 2 && std::string_view(out_).substr(start).ends_with(".0")) {
        out_.resize(out_.size() - 2);
      }
    } else {
      serializer_.dump(j, false, false, 0);
    }
  }

 private:
  void newline(int level) {
    if (format_.pretty) {
      out_.push_back('\n');
      out_.append(static_cast<std::size_t>(level) * 2, ' ');
    }
  }

  void writeObject(const Json::object_t& object, int depth) {
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    std::vector<const Json::object_t::value_type*> members;
    members.reserve(object.size());
    for (const auto& member : object) {
      members.push_back(&member);
    }
    if (format_.sortedKeys) {
      std::sort(members.begin(), members.end(),
                [](auto* a, auto* b) { return a->first < b->first; });
    }
    out_.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) {
        out_.push_back(',');
      }
      newline(depth + 1);
      writeKey(members[i]->first);
      out_ += format_.pretty ? " : " : ":";
      write(members[i]->second, depth + 1);
    }
    newline(depth);
    out_.push_back('}');
  }

  void writeArray(const Json::array_t& array, int depth) {
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_.push_back('[');
    for (std::size_t i = 0; i < array.size(); ++i) {
      if (i > 0) {
        out_.push_back(',');
      }
      newline(depth + 1);
      write(array[i], depth + 1);
    }
    newline(depth);
    out_.push_back(']');
  }

  // Printable ASCII other than the quote and the backslash stands for itself; anything else is
  // escaped or replaced by the library.
  void writeKey(const std::string& key) {
    const bool plain = std::ranges::all_of(key, [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
      out_.push_back('"');
      out_ += key;
      out_.push_back('"');
    } else {
      serializer_.dump(Json(key), false, false, 0);
    }
  }

  std::string& out_;
  const Format& format_;
  nlohmann::detail::serializer<Json> serializer_;
};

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
  Writer(out, format).write(json, 0);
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
