#include "Platform/packet_logger/sim/SimPacketLoggerService.h"

#include "Foundation/files/Files.h"

namespace lumaro::platform {

namespace {

PacketLoggerDictionary requiresAuthorizationMessage(bool required) {
  return {{"RequiresAuth", required}};
}

// The note record the service writes when the trace needs the Bluetooth logging profile: a
// length field, a zero timestamp, the note type and the text.
Bytes profileRequiredNoteRecord() {
  constexpr std::string_view text = "Bluetooth Profile Required";
  const auto length = static_cast<std::uint32_t>(8 + 1 + text.size());
  Bytes record{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  record.resize(record.size() + 8, 0);
  record.push_back(0xFC);
  record.insert(record.end(), text.begin(), text.end());
  return record;
}

}  // namespace

// One connection's side in the service: where its handlers run and what it received.
struct SimPacketLoggerService::Link {
  WorkQueue* queue = nullptr;
  PacketLoggerHandler eventHandler;
  bool active = false;
  bool cancelled = false;
  std::vector<PacketLoggerDictionary> received;
};

class SimPacketLoggerService::Connection final : public PacketLoggerConnection {
 public:
  Connection(SimPacketLoggerService& service, std::shared_ptr<Link> link)
      : service_(service), link_(std::move(link)) {}
  ~Connection() override { cancel(); }

  void setEventHandler(PacketLoggerHandler handler) override {
    std::lock_guard lock(service_.mutex_);
    link_->eventHandler = std::move(handler);
  }
  void activate() override {
    std::lock_guard lock(service_.mutex_);
    link_->active = !link_->cancelled;
  }
  void send(PacketLoggerDictionary message, PacketLoggerHandler reply) override {
    service_.received(link_, std::move(message), std::move(reply));
  }
  void cancel() override {
    std::lock_guard lock(service_.mutex_);
    link_->cancelled = true;
    link_->active = false;
    link_->eventHandler = nullptr;
  }

 private:
  SimPacketLoggerService& service_;
  std::shared_ptr<Link> link_;
};

SimPacketLoggerService::SimPacketLoggerService(AuthorizationRights& rights) : rights_(rights) {}

SimPacketLoggerService::~SimPacketLoggerService() = default;

std::unique_ptr<PacketLoggerConnection> SimPacketLoggerService::connect(WorkQueue& targetQueue) {
  auto link = std::make_shared<Link>();
  link->queue = &targetQueue;
  std::lock_guard lock(mutex_);
  last_ = link;
  ++connections_;
  return std::make_unique<Connection>(*this, std::move(link));
}

void SimPacketLoggerService::received(const std::shared_ptr<Link>& link,
                                      PacketLoggerDictionary message, PacketLoggerHandler reply) {
  Greeting greeting;
  Acceptance acceptance;
  std::optional<PacketLoggerError> replyError;
  {
    std::lock_guard lock(mutex_);
    if (!link->active) {
      return;
    }
    link->received.push_back(message);
    greeting = greeting_;
    acceptance = acceptance_;
    replyError = std::exchange(replyError_, std::nullopt);
  }
  auto answer = [this, link, reply = std::move(reply)](PacketLoggerObject object) {
    link->queue->post([this, link, reply, object = std::move(object)] {
      {
        std::lock_guard lock(mutex_);
        if (link->cancelled) {
          return;
        }
      }
      if (reply) {
        reply(object);
      }
    });
  };
  if (replyError) {
    answer(*replyError);
    return;
  }
  if (message.empty()) {
    if (greeting == Greeting::demandAuthorization) {
      answer(PacketLoggerDictionary{});
      deliver(link, requiresAuthorizationMessage(true));
    }
    return;
  }
  if (!accepts(message)) {
    answer(PacketLoggerDictionary{});
    deliver(link, requiresAuthorizationMessage(true));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++accepted_;
  }
  answer(PacketLoggerDictionary{});
  if (acceptance == Acceptance::answerNotRequired) {
    deliver(link, requiresAuthorizationMessage(false));
  } else if (acceptance == Acceptance::streamRecords) {
    deliverRecords(link);
  }
}

bool SimPacketLoggerService::accepts(const PacketLoggerDictionary& message) {
  auto form = message.find("Authentication");
  if (message.size() != 1 || form == message.end()) {
    return false;
  }
  const Bytes* bytes = std::get_if<Bytes>(&form->second);
  if (!bytes || bytes->size() != kAuthorizationExternalFormBytes) {
    return false;
  }
  AuthorizationReferenceResult reference = rights_.createFromExternalForm(*bytes);
  if (reference.status != kAuthorizationSuccess || !reference.reference) {
    return false;
  }
  // Only a right already obtained counts: no dialog, no extension.
  AuthorizationCopyResult copied =
      rights_.copyRights(*reference.reference, {{std::string(kPacketLoggerRightName), 0}}, 0);
  return copied.status == kAuthorizationSuccess;
}

void SimPacketLoggerService::deliver(const std::shared_ptr<Link>& link, PacketLoggerObject object) {
  if (!link) {
    return;
  }
  link->queue->post([this, link, object = std::move(object)] {
    PacketLoggerHandler handler;
    {
      std::lock_guard lock(mutex_);
      if (link->cancelled || !link->active) {
        return;
      }
      handler = link->eventHandler;
    }
    if (handler) {
      handler(object);
    }
  });
}

void SimPacketLoggerService::deliverRecords(const std::shared_ptr<Link>& link) {
  std::vector<Bytes> records;
  {
    std::lock_guard lock(mutex_);
    records = records_;
  }
  for (Bytes& record : records) {
    deliver(link, PacketLoggerDictionary{{"packet", std::move(record)}});
  }
}

std::shared_ptr<SimPacketLoggerService::Link> SimPacketLoggerService::lastLink() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void SimPacketLoggerService::setGreeting(Greeting greeting) {
  std::lock_guard lock(mutex_);
  greeting_ = greeting;
}

void SimPacketLoggerService::setAcceptance(Acceptance acceptance) {
  std::lock_guard lock(mutex_);
  acceptance_ = acceptance;
}

void SimPacketLoggerService::setRecords(std::vector<Bytes> records) {
  std::lock_guard lock(mutex_);
  records_ = std::move(records);
}

bool SimPacketLoggerService::loadRecords(const std::filesystem::path& pklg) {
  auto contents = readFile(pklg);
  if (!contents.has_value()) {
    return false;
  }
  std::vector<Bytes> records;
  std::size_t offset = 0;
  while (offset < contents->size()) {
    if (contents->size() - offset < 4) {
      return false;
    }
    const std::size_t length =
        (std::size_t{(*contents)[offset]} << 24) | (std::size_t{(*contents)[offset + 1]} << 16) |
        (std::size_t{(*contents)[offset + 2]} << 8) | std::size_t{(*contents)[offset + 3]};
    if (contents->size() - offset - 4 < length) {
      return false;
    }
    const auto begin = contents->begin() + static_cast<std::ptrdiff_t>(offset);
    records.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(4 + length));
    offset += 4 + length;
  }
  setRecords(std::move(records));
  return true;
}

void SimPacketLoggerService::replyWithErrorToNextMessage(PacketLoggerError error) {
  std::lock_guard lock(mutex_);
  replyError_ = error;
}

void SimPacketLoggerService::sendPacket(Bytes packet) {
  deliver(lastLink(), PacketLoggerDictionary{{"packet", std::move(packet)}});
}

void SimPacketLoggerService::sendRequiresAuthorization(bool required) {
  deliver(lastLink(), requiresAuthorizationMessage(required));
}

void SimPacketLoggerService::sendProfileRequiredNote() {
  sendPacket(profileRequiredNoteRecord());
}

void SimPacketLoggerService::sendDictionary(PacketLoggerDictionary dictionary) {
  deliver(lastLink(), std::move(dictionary));
}

void SimPacketLoggerService::sendError(PacketLoggerError error) {
  deliver(lastLink(), error);
}

void SimPacketLoggerService::sendOtherObject() {
  deliver(lastLink(), PacketLoggerOtherObject{});
}

void SimPacketLoggerService::streamRecords() {
  deliverRecords(lastLink());
}

std::vector<PacketLoggerDictionary> SimPacketLoggerService::receivedMessages() const {
  std::lock_guard lock(mutex_);
  return last_ ? last_->received : std::vector<PacketLoggerDictionary>{};
}

int SimPacketLoggerService::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool SimPacketLoggerService::lastConnectionActive() const {
  std::lock_guard lock(mutex_);
  return last_ && last_->active;
}

bool SimPacketLoggerService::lastConnectionCancelled() const {
  std::lock_guard lock(mutex_);
  return last_ && last_->cancelled;
}

int SimPacketLoggerService::acceptedAuthorizations() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

}  // namespace lumaro::platform
