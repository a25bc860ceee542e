#pragma once
// The record framing of journal files (docs/server.md): each record is
//   [payload length: u32 little-endian][CRC-32 of the payload: u32 little-endian][payload]
// with a payload of 1 byte to 64 MiB. A crash while appending leaves a torn last record: too
// short, or its bytes not yet all written (wrong CRC, or zeros that the file system filled in).
// scanRecords() tells that apart from damage in the middle of a file, which it reports instead.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::server {

inline constexpr uint32_t kMaxRecordBytes = 64u << 20;

std::string encodeRecord(std::string_view payload);

struct RecordScan {
  std::vector<std::string_view> records;  // payloads, views into the scanned bytes
  size_t goodBytes = 0;                   // length of the valid prefix
  bool tornTail = false;                  // bytes after goodBytes are a torn last record
  bool reservedOnly = false;              // ...or only zeros: space reserved ahead, no record in it
  std::string corruption;                 // non-empty: damage that is not a torn tail
};
RecordScan scanRecords(std::string_view bytes);

}  // namespace tarvola::server
