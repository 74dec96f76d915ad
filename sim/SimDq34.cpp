// Header, block intake, image check and faults of the simulated DQ86 DSP module.
#include "sim/SimDq34.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Reads four bytes from offset as a big-endian number, so 00 00 01 00 gives 256. TakeHeader calls
// it at offsets 0 and 4 of the complete 8-byte header.
uint32_t BigEndianAt(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = offset; i < offset + 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

}  // namespace

CSimDq34::CSimDq34() : CSimModulePiece("dq34") {}

// Any answer other than "OK" is sent and then fails the load. A header that does not fit is
// answered "NO" whatever this is set to.
void CSimDq34::SetHeaderAnswer(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_headerAnswer = bytes;
}

void CSimDq34::SetVerifyFault(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_verifyFault = on;
}

// m_answerLimit counts the header's answer and the final answer. Block answers are cut off by the
// receiver's kNoAck fault instead. With answers = 3, the header's "OK" and blocks 0 and 1 are
// acknowledged, and block 2 is not. With 0 or -1, the block fault is cleared.
void CSimDq34::SetStopAfterAnswers(int answers) {
  m_answerLimit.Set(answers);
  // Block answers are the receiver's: after the header's answer, answer n + 1 is block n's.
  if (answers >= 1) {
    m_receiver.SetFault(CSimBlockFault::kNoAck, static_cast<size_t>(answers - 1));
  } else {
    m_receiver.SetFault(CSimBlockFault::kNone);
  }
}

std::string CSimDq34::Header() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_header;
}

// m_received is copied under the lock and the flash is read outside it. Only the bytes written up
// to the end of the latest stored block are returned.
std::string CSimDq34::Payload() const {
  size_t received;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    received = m_received;
  }
  return m_flash.Bytes().substr(0, received);
}

// Each start goes back to the header stage, clears the header, counts and answer tally, and erases
// the flash.
void CSimDq34::OnStart(CSimLink&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stage = Stage::kHeader;
  m_header.clear();
  m_blocks = 0;
  m_check = 0;
  m_received = 0;
  m_answerLimit.Restart();
  m_flash.Erase(0);
}

bool CSimDq34::TakeAnswer(CSimLink& link) {
  if (m_answerLimit.Take()) return true;
  Record(link, CSimEventKind::kFault,
         "stopped after " + std::to_string(m_answerLimit.Limit()) + " answers");
  return false;
}

// Header bytes are collected under the lock. TakeHeader, the receiver and Check then run without
// it, because they answer and may fail the load. The loop ends when the input is used up or the
// piece stops running.
void CSimDq34::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  size_t taken = 0;
  while (taken < size && IsRunning()) {
    Stage stage;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lastByte = Clock::now();
      stage = m_stage;
      if (stage == Stage::kHeader) {
        // If the header arrives as 5 bytes and then 10, the first call takes 5 and returns. The
        // second takes 3 and leaves 7 for the payload stage in the next pass of the loop.
        const size_t count = std::min(size - taken, kHeaderBytes - m_header.size());
        m_header.append(reinterpret_cast<const char*>(data) + taken, count);
        taken += count;
        if (m_header.size() < kHeaderBytes) return;
      }
    }
    if (stage == Stage::kHeader) {
      TakeHeader(link);
    } else if (stage == Stage::kPayload) {
      // Feed() returns how many bytes it consumed, and it hands each complete block to StoreBlock.
      taken += m_receiver.Feed(
          link, data + taken, size - taken,
          [this](size_t index, const std::string& block) { StoreBlock(index, block); });
      if (m_receiver.HasFailed()) {
        Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
      } else if (m_receiver.IsDone()) {
        Check(link);
      }
    } else {
      return;  // checked: the answer is out, the rest is not the module's
    }
  }
}

void CSimDq34::TakeHeader(CSimLink& link) {
  std::string answer;
  uint32_t blocks;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks = BigEndianAt(m_header, 0);
    m_check = BigEndianAt(m_header, 4);
    blocks = m_blocks;
    answer = m_headerAnswer;
  }
  Record(link, CSimEventKind::kStage, "header: " + std::to_string(blocks) + " blocks");
  // 0x400000 / 256 = 16384 blocks fit, so a header claiming 16385 is refused with "NO".
  const bool fits = blocks <= kFlashBytes / kBlockBytes;
  if (!fits) answer = kRefused;
  // The answer is counted before it is sent; once the limit is reached, nothing is sent.
  if (!TakeAnswer(link)) {
    Fail(link, "no answer to the header", CSimEventKind::kFault);
    return;
  }
  Answer(link, answer);
  if (!fits) {
    Fail(link, std::to_string(blocks) + " blocks do not fit the flash");
    return;
  }
  if (answer != kOk) {
    Fail(link, "answered \"" + answer + "\" to the header", CSimEventKind::kFault);
    return;
  }
  // blocks is widened to size_t before the multiply, so the byte count cannot wrap at 32 bits.
  m_flash.Erase(size_t{blocks} * kBlockBytes);
  m_receiver.Start(size_t{blocks} * kBlockBytes, kBlockBytes, kWindowBlocks);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stage = Stage::kPayload;
  }
  // With zero blocks no payload follows, so the empty payload is checked at once.
  if (blocks == 0) Check(link);
}

void CSimDq34::StoreBlock(size_t index, const std::string& block) {
  m_flash.Write(index * kBlockBytes, block);
  std::lock_guard<std::mutex> lock(m_mutex);
  // m_received becomes the end of the block just stored: block 3 of 100 bytes gives 3 × 256 + 100
  // = 868.
  m_received = index * kBlockBytes + block.size();
}

CSimPiece::Clock::time_point CSimDq34::ModuleTimer() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only inside the last block can the sender stop short on purpose.
  const bool lastBlock = m_stage == Stage::kPayload && m_blocks > 0 &&
                         m_receiver.BlocksReceived() == m_blocks - 1 &&
                         m_receiver.PendingBytes() > 0;
  // OnData refreshes m_lastByte for each chunk, so the timer fires 200 ms after the last byte of a
  // partial last block. In any other case it returns max, which means no timer.
  return lastBlock ? m_lastByte + kEndOfImageQuiet : Clock::time_point::max();
}

void CSimDq34::OnModuleTimer(CSimLink& link, Clock::time_point) {
  Record(link, CSimEventKind::kStage, "short last block");
  // The bytes still pending are taken as the final, short block.
  m_receiver.EndTransferHere(
      link, [this](size_t index, const std::string& block) { StoreBlock(index, block); });
  if (m_receiver.HasFailed()) {
    Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
  } else {
    Check(link);
  }
}

// Only the check value is compared: the complement of zlib's CRC-32 over the payload as received,
// not the whole flash.
void CSimDq34::Check(CSimLink& link) {
  const std::string payload = Payload();
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(payload.data()),
                          static_cast<uInt>(payload.size()));
  const uint32_t check = ~static_cast<uint32_t>(crc);
  std::string problem;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stage = Stage::kChecked;
    // The block answers were counted by the receiver, so they are added here. With 4 blocks, the
    // final answer is the 6th, and SetStopAfterAnswers(5) withholds it.
    m_answerLimit.Count(1 + static_cast<int>(m_blocks));  // the header's and one per block
    if (m_verifyFault) {
      problem = "verification fault";
    } else if (check != m_check) {
      problem = "check value differs from the header's";
    }
  }
  if (!TakeAnswer(link)) {
    Fail(link, "no final answer", CSimEventKind::kFault);
    return;
  }
  // On a problem the module still answers "NO" before failing.
  Answer(link, problem.empty() ? kOk : kRefused);
  if (problem.empty()) {
    Finish(link, kReboot);
  } else {
    Fail(link, problem);
  }
}
