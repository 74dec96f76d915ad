// Image intake, word sums and faults of the simulated DSP board.
#include "sim/SimDsp.h"

#include <algorithm>
#include <cstdio>

namespace {

// Callers always pass exactly four bytes; 00 00 00 10 gives 16.
uint32_t BigEndian(const std::string& bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

}  // namespace

CSimDsp::CSimDsp() : CSimModulePiece("dsp") {}

// image counts in sending order, not by slot: with mask 2, image 0 is the slave. Empty bytes turn
// the fault off.
void CSimDsp::SetReadyAnswer(size_t image, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_readyFaultImage = image;
  m_readyFaultAnswer = bytes;
}

void CSimDsp::SetWrongChecksumOf(int image) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_wrongChecksumImage = image;
}

void CSimDsp::SetStopAfterAnswers(int answers) { m_answerLimit.Set(answers); }

// A zero or negative time makes Verify answer the checksums at once.
void CSimDsp::SetVerifyTime(std::chrono::milliseconds time) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_verifyTime = time;
}

int CSimDsp::Mask() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mask;
}

std::vector<uint32_t> CSimDsp::Words(Slot slot) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_words[slot];
}

bool CSimDsp::Holds(Slot slot) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_held[slot];
}

// Both slots are cleared, so Holds() is false for any slot left out of the new mask.
void CSimDsp::OnStart(CSimLink&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stage = Stage::kMask;
  m_mask = 0;
  m_order.clear();
  m_image = 0;
  m_countBytes.clear();
  m_count = 0;
  m_partialWord.clear();
  for (int slot = 0; slot < 2; ++slot) {
    m_words[slot].clear();
    m_held[slot] = false;
  }
  m_answerLimit.Restart();
  m_answerAt = Clock::time_point::max();
}

bool CSimDsp::TakeAnswer(CSimLink& link) {
  if (m_answerLimit.Take()) return true;
  Record(link, CSimEventKind::kFault,
         "stopped after " + std::to_string(m_answerLimit.Limit()) + " answers");
  return false;
}

// The stage moves to kCount before "OK" is sent, so bytes that follow the answer are read as the
// word count. Images are numbered from 1 in the transcript.
void CSimDsp::BeginImage(CSimLink& link) {
  std::string answer = kReady;
  size_t image;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    image = m_image;
    m_stage = Stage::kCount;
    m_countBytes.clear();
    if (!m_readyFaultAnswer.empty() && m_readyFaultImage == image) answer = m_readyFaultAnswer;
  }
  Record(link, CSimEventKind::kStage, "ready for image " + std::to_string(image + 1));
  if (!TakeAnswer(link)) {
    Fail(link, "no ready answer for image " + std::to_string(image + 1), CSimEventKind::kFault);
    return;
  }
  Answer(link, answer);
  if (answer != kReady) {
    Fail(link, "answered \"" + answer + "\" before image " + std::to_string(image + 1),
         CSimEventKind::kFault);
  }
}

// Each pass handles one stage step under the lock. The lock is released before Fail, BeginImage or
// Verify, because those take m_mutex themselves and answer.
void CSimDsp::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  size_t taken = 0;
  while (taken < size && IsRunning()) {
    std::unique_lock<std::mutex> lock(m_mutex);
    switch (m_stage) {
      case Stage::kMask: {
        m_mask = data[taken++];
        // Masks 0 and 4 to 255 are refused. Mask 3 orders master then slave; mask 2 loads the
        // slave only.
        if (m_mask < 1 || m_mask > 3) {
          lock.unlock();
          char text[32];
          snprintf(text, sizeof text, "image mask %02X", static_cast<unsigned>(data[taken - 1]));
          Fail(link, text);
          return;
        }
        if (m_mask & 1) m_order.push_back(kMaster);
        if (m_mask & 2) m_order.push_back(kSlave);
        lock.unlock();
        BeginImage(link);
        continue;
      }
      case Stage::kCount: {
        // The count may arrive split across calls; its four bytes build up in m_countBytes.
        const size_t count = std::min(size - taken, 4 - m_countBytes.size());
        m_countBytes.append(reinterpret_cast<const char*>(data) + taken, count);
        taken += count;
        if (m_countBytes.size() < 4) break;
        m_count = BigEndian(m_countBytes);
        // Counts above 1 << 20 = 1048576 words are refused.
        if (m_count > kMaxWords) {
          const uint32_t words = m_count;
          lock.unlock();
          Fail(link, "image of " + std::to_string(words) + " words does not fit");
          return;
        }
        // The slot is cleared and marked held even when the count is 0.
        const Slot slot = m_order[m_image];
        m_words[slot].clear();
        m_words[slot].reserve(m_count);
        m_held[slot] = true;
        m_partialWord.clear();
        m_stage = Stage::kWords;
        Record(link, CSimEventKind::kStage,
               "image " + std::to_string(m_image + 1) + ": " + std::to_string(m_count) + " words");
        break;
      }
      case Stage::kWords: {
        std::vector<uint32_t>& words = m_words[m_order[m_image]];
        // Words build up four bytes at a time. The loop stops at m_count, so extra bytes stay for
        // the next pass, where they are read as the next image's count.
        while (taken < size && words.size() < m_count) {
          m_partialWord += static_cast<char>(data[taken++]);
          if (m_partialWord.size() == 4) {
            words.push_back(BigEndian(m_partialWord));
            m_partialWord.clear();
          }
        }
        break;
      }
      case Stage::kVerify:
        // The board listens no more once the last image is in.
        Record(link, CSimEventKind::kError,
               std::to_string(size - taken) + " bytes after the last image, dropped");
        return;
    }
    // An image is complete once its count of words is in (at once for 0 words).
    if (m_stage == Stage::kWords && m_words[m_order[m_image]].size() == m_count) {
      // With mask 3: after the first image m_image is 1, so the next count is awaited. After the
      // second it is 2, equal to the order's size, so verification starts.
      const bool last = ++m_image == m_order.size();
      m_stage = last ? Stage::kVerify : Stage::kCount;
      lock.unlock();
      if (last) {
        Verify(link);
      } else {
        BeginImage(link);
      }
    }
  }
}

void CSimDsp::Verify(CSimLink& link) {
  Record(link, CSimEventKind::kStage, "verifying");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // With a positive time the checksums wait for ModuleTimer; the load stays in kVerify
    // meanwhile.
    if (m_verifyTime.count() > 0) {
      m_answerAt = Clock::now() + m_verifyTime;
      return;
    }
  }
  AnswerChecksums(link);
}

CSimPiece::Clock::time_point CSimDsp::ModuleTimer() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_answerAt;
}

void CSimDsp::OnModuleTimer(CSimLink& link, Clock::time_point) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The deadline is cleared first so the timer does not fire again.
    m_answerAt = Clock::time_point::max();
  }
  AnswerChecksums(link);
}

// Sums are built under the lock with 32-bit wrapping: 0xFFFFFFFF + 1 is 0 and is answered as
// 0xABCD1234. The injected off-by-one is added after that swap.
void CSimDsp::AnswerChecksums(CSimLink& link) {
  std::vector<uint32_t> sums;
  int wrongImage;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Slot slot : m_order) {
      uint32_t sum = 0;
      for (const uint32_t word : m_words[slot]) sum += word;
      sums.push_back(sum == 0 ? kZeroSumAnswer : sum);
    }
    wrongImage = m_wrongChecksumImage;
  }
  for (size_t i = 0; i < sums.size(); ++i) {
    if (static_cast<int>(i) == wrongImage) {
      ++sums[i];
      Record(link, CSimEventKind::kFault, "wrong checksum of image " + std::to_string(i + 1));
    }
    // Checksums count after the ready answers. With mask 3 and a limit of 3, the two "OK"s and the
    // first checksum go out, and the second checksum is withheld.
    if (!TakeAnswer(link)) {
      Fail(link, "no checksum for image " + std::to_string(i + 1), CSimEventKind::kFault);
      return;
    }
    AnswerChecksum(link, sums[i]);
  }
  // Finish runs only after every checksum has been answered.
  Finish(link, kReboot);
}
