#include "k4t4tK4HCIService/HCIRequestHandler.h"

#include <string>

#include "k4t4tK4HCIService/HCIServiceCoordinator.h"

namespace lumaro::hci {

void HCIRequestHandler::answer(CoordinatorCall call, std::string_view whenClosed,
                               std::string_view onTrue, std::string_view onFalse,
                               const AppleRemoteHCIReply& reply) {
  std::string_view detail;
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      detail = whenClosed;
    } else {
      ok = (coordinator_.*call)(sessionID_);
      detail = ok ? onTrue : onFalse;
    }
  }
  reply(ok, std::string(detail));
}

void HCIRequestHandler::prepareButtonConfiguration(AppleRemoteHCIReply reply) {
  answer(&HCIServiceCoordinator::acquire, reply::configurationEnableFailed, reply::ready,
         reply::configurationEnableFailed, reply);
}

void HCIRequestHandler::prepareConfiguration(AppleRemoteHCIReply reply) {
  reply(false, std::string(reply::unsupportedCaptureMode));
}

void HCIRequestHandler::sealAuthorizationRight(AppleRemoteHCIReply reply) {
  answer(&HCIServiceCoordinator::seal, reply::authorizationRestoreFailed, reply::sealed,
         reply::authorizationRestoreFailed, reply);
}

void HCIRequestHandler::renewButtonConfiguration(AppleRemoteHCIReply reply) {
  answer(&HCIServiceCoordinator::renew, reply::leaseUnavailable, reply::renewed,
         reply::leaseUnavailable, reply);
}

void HCIRequestHandler::releaseConfiguration(AppleRemoteHCIReply reply) {
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ok = coordinator_.release(sessionID_);
  }
  reply(ok, std::string(ok ? reply::released : reply::configurationRestoreFailed));
}

void HCIRequestHandler::connectionClosed() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  (void)coordinator_.release(sessionID_);
}

bool dispatchHCIRequest(AppleRemoteHCIServiceProtocol& object, std::string_view selector,
                        AppleRemoteHCIReply reply) {
  auto request = fromRaw<AppleRemoteHCIRequest>(selector);
  if (!request) {
    return false;
  }
  switch (*request) {
    case AppleRemoteHCIRequest::prepareButtonConfiguration:
      object.prepareButtonConfiguration(std::move(reply));
      break;
    case AppleRemoteHCIRequest::prepareConfiguration:
      object.prepareConfiguration(std::move(reply));
      break;
    case AppleRemoteHCIRequest::sealAuthorizationRight:
      object.sealAuthorizationRight(std::move(reply));
      break;
    case AppleRemoteHCIRequest::renewButtonConfiguration:
      object.renewButtonConfiguration(std::move(reply));
      break;
    case AppleRemoteHCIRequest::releaseConfiguration:
      object.releaseConfiguration(std::move(reply));
      break;
  }
  return true;
}

}  // namespace lumaro::hci
