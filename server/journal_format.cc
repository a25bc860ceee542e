/*
 * Frames payloads for the journal and finds them again in a file's bytes. scanRecords() walks from
 * the start, collecting records until the end or the first one that fails its length or CRC check,
 * and then judges from what follows whether an append was cut short or the file is damaged. It
 * does not resume past a bad record, so goodBytes is where the valid prefix ends.
 */
#include "server/journal_format.h"

#include <algorithm>

#include <boost/crc.hpp>

namespace tarvola::server {
namespace {

uint32_t crc32(std::string_view bytes) {
  boost::crc_32_type crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t getU32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  // The step through unsigned char keeps bytes from 0x80 up from being sign-extended into the
  // higher bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

std::string encodeRecord(std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + 8);
  putU32(out, static_cast<uint32_t>(payload.size()));
  putU32(out, crc32(payload));
  out.append(payload);
  return out;
}

RecordScan scanRecords(std::string_view bytes) {
  RecordScan scan;
  size_t at = 0;
  while (at < bytes.size()) {
    std::string_view rest = bytes.substr(at);
    bool bad = false;
    bool reachesEnd = false;
    if (rest.size() < 8) {
      bad = reachesEnd = true;
    } else {
      uint32_t length = getU32(rest, 0);
      uint32_t crc = getU32(rest, 4);
      // Length 0 has to be refused: the CRC-32 of no bytes is 0, so reserved zeros would otherwise
      // pass as empty records.
      if (length == 0 || length > kMaxRecordBytes) {
        bad = true;
      } else if (rest.size() - 8 < length) {
        bad = reachesEnd = true;
      } else if (crc32(rest.substr(8, length)) != crc) {
        bad = true;
        reachesEnd = rest.size() - 8 == length;
      } else {
        scan.records.push_back(rest.substr(8, length));
        at += 8 + length;
        continue;
      }
    }
    if (bad) {
      auto allZero = [](std::string_view bytes) { return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; }); };
      // The journal is written into space reserved ahead as zeros: a crash leaves the zeros after
      // the last record, and a record cut short by it is followed by zeros rather than by the end.
      const bool zeros = allZero(rest);
      const uint32_t length = rest.size() < 8 ? 0 : getU32(rest, 0);
      // The part the record could have written: a length of 100 claims 108 bytes, and if only
      // zeros follow them the append was cut short. A length out of range tells nothing, so then
      // just the 8 header bytes count.
      const size_t claimed = length == 0 || length > kMaxRecordBytes ? 8 : 8 + std::min<size_t>(length, rest.size() - 8);
      const bool cutIntoZeros = rest.size() >= 8 && allZero(rest.substr(claimed));
      scan.goodBytes = at;
      if (zeros) {
        scan.tornTail = true;
        scan.reservedOnly = true;
      } else if (reachesEnd || cutIntoZeros) {
        scan.tornTail = true;
      } else {
        scan.corruption = "damaged record at byte " + std::to_string(at) + " with " +
                          std::to_string(rest.size()) + " bytes after it";
      }
      return scan;
    }
  }
  scan.goodBytes = at;
  return scan;
}

}  // namespace tarvola::server
