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
  // The shared body of each frame (null: the frame was the connection's own text).
  std::vector<std::shared_ptr<const std::string>> bodies;
  std::optional<uint16_t> closed;
  void send(std::string frame) override { sendFrame(OutgoingFrame(std::move(frame))); }
  void sendFrame(OutgoingFrame frame) override {
    std::string text = frame.flatten();
    frames.push_back(nlohmann::json::parse(text));
    texts.push_back(std::move(text));
    bodies.push_back(std::move(frame.body));
  }
  void close(uint16_t code, std::string) override { closed = code; }
  // The frames so far, as one array, and forgets them.
  nlohmann::json take() {
    nlohmann::json all = frames;
    frames.clear();
    texts.clear();
    bodies.clear();
    return all;
  }
};

}  // namespace tarvola::server::testing
