// The simulated main-firmware loader through a raw descriptor on the unit's slave: the
// image sent from the top down in acknowledged blocks, its reassembly, the CRC-32
// answer, the reboot into text mode and the faults.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>

#include "RawPort.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using simtest::RawPort;

constexpr auto kBound = testsupport::kWaitLimit;
constexpr size_t kImage = CSimMainFirmware::kImageBytes;
constexpr size_t kBlock = CSimMainFirmware::kBlockBytes;

std::string Image() {
  std::string image(kImage, '\0');
  for (size_t i = 0; i < kImage; ++i) image[i] = static_cast<char>(i * 31 + i / 1024);
  return image;
}

std::string BigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

class MainFirmwareTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    ASSERT_TRUE(port.Write("\rMain.Upgrade=Boot\r"));
    ASSERT_EQ(port.ReadLine(), "Main.Upgrade=OK");
    ASSERT_TRUE(port.Write(std::string(2815, '\x5A')));
    ASSERT_EQ(port.ReadLine(), "Main.Upgrade=MCU");
    ASSERT_EQ(port.Read(1), "\n");
  }
  // The image from its top down, at most 8 blocks unacknowledged; the acknowledgements
  // read until the first that is not "OK".
  std::string SendImage() {
    std::string acks;
    int outstanding = 0;
    auto ack = [&] {
      const std::string bytes = port.Read(2);
      acks += bytes;
      --outstanding;
      return bytes == "OK";
    };
    for (size_t end = kImage; end > 0; end -= kBlock) {
      if (outstanding >= CSimMainFirmware::kWindowBlocks && !ack()) return acks;
      if (!port.Write(image.substr(end - kBlock, kBlock))) return acks;
      ++outstanding;
    }
    while (outstanding > 0 && ack()) {
    }
    return acks;
  }

  CSimUnit unit;
  RawPort port{unit.SlavePath(), B115200};
  const std::string image = Image();
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size())));
};

TEST_F(MainFirmwareTest, ReassemblesTheImageAnswersItsCrcAndRebootsIntoTextMode) {
  unit.MainFirmware().Receiver().SetHoldAcks(true);
  EXPECT_EQ(SendImage().size(), 2 * kImage / kBlock);
  EXPECT_EQ(port.Read(4), BigEndian(crc));
  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), image);
  EXPECT_EQ(unit.MainFirmware().Receiver().MaxOutstanding(), CSimMainFirmware::kWindowBlocks);
  EXPECT_FALSE(unit.MainFirmware().IsFirmwareMissing());
  EXPECT_TRUE(unit.Transcript().WaitUntil(
      [&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }, kBound));
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
}

TEST_F(MainFirmwareTest, WrongCrcIsAnsweredForAGoodImage) {
  unit.MainFirmware().SetWrongChecksum(true);
  EXPECT_EQ(SendImage().size(), 2 * kImage / kBlock);
  EXPECT_EQ(port.Read(4), BigEndian(crc + 1));
  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), image);
}

TEST_F(MainFirmwareTest, NoAcknowledgementLeavesTheFirmwareMissing) {
  unit.MainFirmware().Receiver().SetFault(CSimBlockFault::kNoAck, 100);
  std::string hundredAcks;
  for (int i = 0; i < 100; ++i) hundredAcks += "OK";
  EXPECT_EQ(SendImage(), hundredAcks);  // then a read that got nothing
  EXPECT_EQ(unit.MainFirmware().Failure(), "no acknowledgement at block 100");
  EXPECT_TRUE(unit.MainFirmware().IsFirmwareMissing());
  // The top 101 KiB came in, the rest is erased.
  const std::string flash = unit.MainFirmware().Flash().Bytes();
  EXPECT_EQ(flash.substr(kImage - 101 * kBlock), image.substr(kImage - 101 * kBlock));
  EXPECT_EQ(flash.substr(0, kImage - 108 * kBlock), std::string(kImage - 108 * kBlock, '\xFF'));
}

}  // namespace
