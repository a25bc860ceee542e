#pragma once
// A SessionSink for tests that drive the service core directly: it keeps every frame the core
// sends, parsed, and the code of the close it asks for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/service_core.h"

namespace tarvola::server::testing {

struct RecordingSink : SessionSink {
  std::vector<nlohmann::json> frames;
  std::vector<std::string> texts;  // the same frames as sent, for what parsing loses (key order)
  std::optional<uint16_t> closed;
  void send(std::string frame) override {
    frames.push_back(nlohmann::json::parse(frame));
    texts.push_back(std::move(frame));
  }
  void close(uint16_t code, std::string) override { closed = code; }
  // The frames so far, as one array, and forgets them.
  nlohmann::json take() {
    nlohmann::json all = frames;
    frames.clear();
    texts.clear();
    return all;
  }
};

}  // namespace tarvola::server::testing
