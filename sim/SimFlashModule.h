// A module loader that programs one image into its flash: it takes a program-mode request
// of a fixed length, answers "OK", takes the image in acknowledged blocks and answers the
// CRC-32 of what it received, big-endian, then reboots into text mode. The request's
// meaning (how many bytes follow) is the module's: the LCD controller and the LW82 board
// derive from it.
//
// Faults, besides the base's silence and wrong checksum and the receiver's block faults:
// the request answered "NO" or not at all, the checksum withheld or late.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModulePiece.h"

// How a module answers a program-mode request.
enum class CSimRequestAnswer {
  kOk,
  kNo,      // "NO", and the load ends
  kSilent,  // nothing, and the load ends
};

class CSimFlashModule : public CSimModulePiece {
 public:
  static constexpr const char* kNo = "NO";
  // From the checksum to the text protocol; the loader sends a break and waits 2 s.
  static constexpr std::chrono::milliseconds kReboot{200};

  // Any thread.
  CSimBlockReceiver& Receiver() { return m_receiver; }
  const CSimFlash& Flash() const { return m_flash; }
  void SetRequestAnswer(CSimRequestAnswer answer);
  // The checksum is not sent at all.
  void SetChecksumWithheld(bool on);
  void SetChecksumDelay(std::chrono::milliseconds delay);
  // The request of the last load, as received.
  std::string Request() const;

 protected:
  // requestBytes: the length of the program-mode request.
  CSimFlashModule(std::string name, size_t flashBytes, size_t requestBytes, size_t blockBytes,
                  int windowBlocks);

  // Service thread: the bytes the request announces, or 0 with why the module refuses it.
  virtual size_t ImageBytes(const std::string& request, std::string& refusal) const = 0;

  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;

 private:
  void OnRequest(CSimLink& link, const std::string& request);
  void OnImage(CSimLink& link);

  const size_t m_flashBytes;
  const size_t m_requestBytes;
  const size_t m_blockBytes;
  const int m_windowBlocks;
  CSimBlockReceiver m_receiver{*this};
  CSimFlash m_flash{m_flashBytes};

  mutable std::mutex m_mutex;  // guards everything below
  CSimRequestAnswer m_requestAnswer = CSimRequestAnswer::kOk;
  bool m_checksumWithheld = false;
  std::chrono::milliseconds m_checksumDelay{0};
  std::string m_request;
  bool m_receiving = false;  // the request was accepted
  size_t m_imageBytes = 0;
};
