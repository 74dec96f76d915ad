// The Renesas boot loader's synchronisation against simulated chips on pseudo-terminals:
// several ports side by side with the first ready chip in port order winning, and input
// left on the line from before an attempt. The commands after it are driven through the
// main firmware step's tests, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/ComPort.h"
#include "serial/RomBootLoader.h"
#include "sim/SimBootLoader.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using testsupport::WaitFor;

// A unit sitting in its boot loader, on a port of its own at the chip's rate.
struct Board {
  Board() : chip(unit.StartBootLoader()) {}
  bool Start() {
    return unit.IsOk() &&
           WaitFor([&] { return unit.ActivePiece() == CSimBootLoader::kPieceName; }) &&
           port.Open(unit.SlavePath(), CRomBootLoader::kSyncBaud);
  }
  CSimUnit unit;
  std::shared_ptr<CSimBootLoader> chip;
  CComPort port;
};

// The product's pauses, recorded; onLongPause stands for whatever happens at the unit
// between two attempts.
struct RecordedPauses {
  CRomBootLoader::Pauses Get() {
    return {[this](int ms) {
              pauses.push_back(ms);
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              return true;
            },
            [this](int ms) {
              longPauses.push_back(ms);
              if (onLongPause) onLongPause();
              return true;
            }};
  }
  std::vector<int> pauses;
  std::vector<int> longPauses;
  std::function<void()> onLongPause;
};

TEST(RomBootLoaderSync, EveryPortHearsEachStimulusAndTheFirstReadyChipInPortOrderWins) {
  // Silent, not ready, ready, ready.
  std::vector<std::unique_ptr<Board>> boards;
  for (int i = 0; i < 4; ++i) {
    boards.push_back(std::make_unique<Board>());
    ASSERT_TRUE(boards.back()->Start()) << i;
  }
  boards[0]->chip->SetSilent(true);
  boards[1]->chip->SetStatusBytes(std::string(2, '\0'));
  std::vector<CComPort*> ports;
  for (auto& board : boards) ports.push_back(&board->port);
  RecordedPauses pauses;

  EXPECT_EQ(CRomBootLoader::Sync(ports, pauses.Get()), std::optional<size_t>(2));

  // The last chip was synchronised with the others but never asked: the search stopped.
  EXPECT_TRUE(boards[3]->chip->IsSynchronised());
  EXPECT_EQ(boards[3]->chip->StatusReads(), 0);
  EXPECT_EQ(boards[1]->chip->StatusReads(), 1);
  EXPECT_EQ(boards[2]->chip->StatusReads(), 1);
  // One attempt: sixteen byte pauses, the echo's, then a stop check before each status read.
  std::vector<int> expected(CRomBootLoader::kSyncByteCount, CRomBootLoader::kSyncBytePauseMs);
  expected.insert(expected.end(), {CRomBootLoader::kEchoWaitMs, 0, 0});
  EXPECT_EQ(pauses.pauses, expected);
  EXPECT_TRUE(pauses.longPauses.empty());
  for (auto& board : boards) EXPECT_EQ(board->chip->GarbageBytes(), 0u);
}

TEST(RomBootLoaderSync, InputLeftFromBeforeAnAttemptDoesNotHideTheEcho) {
  Board board;
  ASSERT_TRUE(board.Start());
  board.chip->SetSilent(true);
  RecordedPauses pauses;
  // The chip comes up between the attempts, while acknowledgements of a stopped load still
  // wait on the line.
  pauses.onLongPause = [&] {
    board.chip->SetSilent(false);
    board.unit.Send("OKOK");
    const uint64_t queued = board.unit.QueuedByteCount();
    EXPECT_TRUE(WaitFor([&] { return board.unit.LeftByteCount() >= queued; }));
  };

  EXPECT_EQ(CRomBootLoader::Sync({&board.port}, pauses.Get()), std::optional<size_t>(0));

  EXPECT_EQ(pauses.longPauses, std::vector<int>{CRomBootLoader::kSyncRetryPauseMs});
  EXPECT_EQ(board.chip->StatusReads(), 1);
}

}  // namespace
