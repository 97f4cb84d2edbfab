#include "AppleRemoteAudioCore/AppleRemoteOpusDecoder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro::remoteaudio {

namespace {

// The folder Debian installs shared libraries in for this build's architecture.
constexpr std::string_view kDebianLibraryFolder = LUMARO_DEBIAN_LIBRARY_FOLDER;
constexpr std::string_view kOpusLibraryName = "libopus.so.0";

using OpusCreate = void* (*)(std::int32_t, int, int*);
using OpusDestroy = void (*)(void*);
using OpusDecode = int (*)(void*, const unsigned char*, std::int32_t, std::int16_t*, int, int);

std::optional<std::string> runningExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  return path.string();
}

}  // namespace

struct AppleRemoteOpusDecoder::Binding {
  struct Closer {
    void operator()(void* library) const { ::dlclose(library); }
  };
  using LibraryHandle = std::unique_ptr<void, Closer>;

  LibraryHandle handle;
  void* decoder = nullptr;
  OpusDestroy destroy = nullptr;
  OpusDecode decode = nullptr;
};

std::vector<std::string> opusLibraryCandidates(const std::optional<std::string>& libraryPath,
                                               const std::optional<std::string>& variableValue,
                                               const std::optional<std::string>& executablePath) {
  std::vector<std::string> candidates;
  if (libraryPath) {
    candidates.push_back(*libraryPath);
  }
  if (variableValue) {
    candidates.push_back(*variableValue);
  }
  if (executablePath && !executablePath->empty()) {
    candidates.push_back(
        (std::filesystem::path(*executablePath).parent_path() / kOpusLibraryName).string());
  }
  const std::string folder(kDebianLibraryFolder);
  candidates.push_back("/usr/lib/" + folder + "/" + std::string(kOpusLibraryName));
  candidates.push_back("/lib/" + folder + "/" + std::string(kOpusLibraryName));
  return candidates;
}

std::optional<std::string> firstReadableCandidate(std::span<const std::string> candidates) {
  for (const std::string& candidate : candidates) {
    std::error_code error;
    if (!candidate.empty() && std::filesystem::is_regular_file(candidate, error) &&
        ::access(candidate.c_str(), R_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::unique_ptr<AppleRemoteOpusDecoder> AppleRemoteOpusDecoder::create(
    std::int32_t sampleRate, const std::optional<std::string>& libraryPath,
    const platform::ProcessEnvironment& environment) {
  const auto candidates = opusLibraryCandidates(
      libraryPath, environment.variable(kOpusLibraryVariable), runningExecutablePath());
  return create(sampleRate, candidates);
}

std::unique_ptr<AppleRemoteOpusDecoder> AppleRemoteOpusDecoder::create(
    std::int32_t sampleRate, std::span<const std::string> candidates) {
  const auto path = firstReadableCandidate(candidates);
  if (!path) {
    return nullptr;
  }
  Binding::LibraryHandle handle(::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    return nullptr;
  }
  auto* const makeDecoder =
      reinterpret_cast<OpusCreate>(::dlsym(handle.get(), "opus_decoder_create"));
  auto* const destroy =
      reinterpret_cast<OpusDestroy>(::dlsym(handle.get(), "opus_decoder_destroy"));
  auto* const decode = reinterpret_cast<OpusDecode>(::dlsym(handle.get(), "opus_decode"));
  if (makeDecoder == nullptr || destroy == nullptr || decode == nullptr) {
    return nullptr;
  }
  int error = -1;
  void* const decoder = makeDecoder(sampleRate, 1, &error);
  if (decoder == nullptr || error != 0) {
    // A state handed back with an error is still the library's to free.
    if (decoder != nullptr) {
      destroy(decoder);
    }
    return nullptr;
  }
  auto binding = std::make_unique<Binding>();
  binding->handle = std::move(handle);
  binding->decoder = decoder;
  binding->destroy = destroy;
  binding->decode = decode;
  return std::unique_ptr<AppleRemoteOpusDecoder>(
      new AppleRemoteOpusDecoder(std::move(binding), sampleRate));
}

AppleRemoteOpusDecoder::AppleRemoteOpusDecoder(std::unique_ptr<Binding> binding,
                                               std::int32_t sampleRate)
    : binding_(std::move(binding)), sampleRate_(sampleRate) {}

AppleRemoteOpusDecoder::~AppleRemoteOpusDecoder() {
  binding_->destroy(binding_->decoder);
}

std::optional<std::vector<std::int16_t>> AppleRemoteOpusDecoder::decode(
    std::span<const std::uint8_t> packet) {
  if (packet.empty()) {
    return std::nullopt;
  }
  std::vector<std::int16_t> samples(kMaximumFrameSamples, 0);
  const int count =
      binding_->decode(binding_->decoder, packet.data(), static_cast<std::int32_t>(packet.size()),
                       samples.data(), kMaximumFrameSamples, 0);
  if (count <= 0) {
    return std::nullopt;
  }
  samples.resize(static_cast<std::size_t>(count));
  return samples;
}

std::vector<std::int16_t> AppleRemoteOpusDecoder::conceal(std::int32_t frameSamples) {
  if (frameSamples <= 0) {
    return {};
  }
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frameSamples), 0);
  const int count =
      binding_->decode(binding_->decoder, nullptr, 0, samples.data(), frameSamples, 0);
  if (count <= 0) {
    return {};
  }
  samples.resize(static_cast<std::size_t>(count));
  return samples;
}

}  // namespace lumaro::remoteaudio
