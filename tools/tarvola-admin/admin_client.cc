/*
 * Runs an operator's session as a chain of requests over one blocking protocol client. Both
 * connect and presentOperator go through request, which folds transport failures and service
 * refusals into one ServiceError. The operator credential is presented after connect has
 * succeeded, since the sign-in happens there.
 */
#include "tools/tarvola-admin/admin_client.h"

namespace tarvola::admin {

bool parseServerUrl(const std::string& url, ServerAddress* out, std::string* error) {
  std::string why;
  std::optional<net::WebSocketUrl> parsed = net::parseWebSocketUrl(url, &why);
  if (parsed && parsed->target != "/") {
    parsed.reset();
    why = "must be ws://HOST:PORT";
  }
  if (!parsed) {
    *error = "--server " + why;
    return false;
  }
  *out = std::move(*parsed);
  return true;
}

AdminClient::AdminClient(std::chrono::milliseconds timeout) : client_(timeout) {
  // Event frames are not the operator's business: they are skipped, not kept.
  client_.keepEvents(false);
}

bool AdminClient::connect(const ServerAddress& address, std::string* error) {
  if (!client_.connect(address, error)) return false;
  ServiceError refused;
  auto hello = request({{"op", "hello"}, {"v", 1}, {"client", "tarvola-admin"}}, &refused);
  if (!hello) {
    *error = "hello refused: " + refused.code + " (" + refused.message + ")";
    return false;
  }
  const nlohmann::json limits = hello->value("limits", nlohmann::json::object());
  // A limit that is absent, not an integer, zero or negative keeps its default: a maxDepth of 0
  // leaves 32.
  auto limit = [&](const char* name, size_t* out) {
    if (limits.contains(name) && limits[name].is_number_integer() && limits[name].get<int64_t>() > 0) {
      *out = size_t(limits[name].get<int64_t>());
    }
  };
  limit("maxFrameBytes", &limits_.maxFrameBytes);
  limit("maxDepth", &limits_.maxDepth);
  limit("maxKeyBytes", &limits_.maxKeyBytes);
  // The device credential in the ack is a secret too; it is dropped here, unused and unprinted.
  if (!request({{"op", "signIn"}}, &refused)) {
    *error = "device sign-in refused: " + refused.code + " (" + refused.message + ")";
    return false;
  }
  return true;
}

bool AdminClient::presentOperator(const std::string& credential, ServiceError* error) {
  auto ack = request({{"op", "operator"}, {"credential", credential}}, error);
  if (!ack) return false;
  // An ack alone is not enough: without a true "operator" field the rights count as refused.
  if (!ack->value("operator", false)) {
    *error = {"auth_failed", "the service did not grant operator rights"};
    return false;
  }
  return true;
}

std::optional<nlohmann::json> AdminClient::request(nlohmann::json frame, ServiceError* error) {
  // No reply means the transport failed, reported as "timeout" or "connection"; a reply other than
  // an ack carries the service's own code.
  std::optional<nlohmann::json> reply = client_.request(std::move(frame));
  if (!reply) {
    const net::ProtocolClient::Failure& why = client_.failure();
    *error = {why.timedOut ? "timeout" : "connection", why.message};
    return std::nullopt;
  }
  if (reply->value("op", "") == "ack") return reply;
  *error = {reply->value("code", "error"), reply->value("message", "")};
  return std::nullopt;
}

}  // namespace tarvola::admin
