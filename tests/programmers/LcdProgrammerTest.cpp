// The display controller's load against the simulated unit: the built-in image end to
// end, and the trimming of the erased tail with images read from Intel HEX files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programmers/FlashProgrammersFixture.h"

using flashtest::Module;
using programmertest::AsString;

namespace {

constexpr size_t kProgramBytes = 0x80000;
constexpr uint32_t kProgramStart = 0x1D000000;
constexpr size_t kBootBytes = 0x3000;
constexpr uint32_t kBootStart = 0x1FC00000;

// Intel HEX records of 32 bytes for the chunks of bytes that are not all erased.
void AddRecords(std::string& hex, uint32_t start, const std::vector<uint8_t>& bytes) {
  constexpr size_t kRecordBytes = 32;
  for (size_t at = 0; at < bytes.size(); at += kRecordBytes) {
    const size_t n = std::min(kRecordBytes, bytes.size() - at);
    bool erased = true;
    for (size_t i = 0; i < n; ++i) erased = erased && bytes[at + i] == 0xFF;
    if (erased) continue;
    const uint32_t address = start + static_cast<uint32_t>(at);
    auto record = [&hex](uint8_t type, uint16_t offset, const uint8_t* data, size_t count) {
      std::vector<uint8_t> r = {static_cast<uint8_t>(count), static_cast<uint8_t>(offset >> 8),
                                static_cast<uint8_t>(offset), type};
      r.insert(r.end(), data, data + count);
      uint8_t sum = 0;
      for (uint8_t b : r) sum = static_cast<uint8_t>(sum + b);
      r.push_back(static_cast<uint8_t>(-sum));
      hex += ':';
      for (uint8_t b : r) {
        char digits[3];
        snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
      }
      hex += "\n";
    };
    const uint8_t upper[] = {static_cast<uint8_t>(address >> 24),
                             static_cast<uint8_t>(address >> 16)};
    record(0x04, 0, upper, 2);
    record(0x00, static_cast<uint16_t>(address), &bytes[at], n);
  }
}

std::string WriteLcdHex(const std::string& name, const std::vector<uint8_t>& program,
                        const std::vector<uint8_t>& boot) {
  std::string hex;
  AddRecords(hex, kProgramStart, program);
  AddRecords(hex, kBootStart, boot);
  hex += ":00000001FF\n";
  const std::string path = testing::TempDir() + "lcd_" + name + ".hex";
  std::ofstream(path, std::ios::binary) << hex;
  return path;
}

class LcdProgrammerTest : public flashtest::FlashProgrammersFixture {};

TEST_F(LcdProgrammerTest, LoadsTheBuiltInImage) {
  const uint8_t* image = setup.m_lcd.GetImageData(0);
  size_t used = kProgramBytes;
  while (used > 0 && image[used - 1] == 0xFF) --used;
  const size_t length = (used + 511) / 512 * 512;
  ASSERT_GT(length, 16u * 512) << "the window would not fill";

  lcd->Receiver().SetHoldAcks(true);
  ASSERT_TRUE(Run(Module::kLcd)) << lcd->Failure();
  char sizeLine[40];
  snprintf(sizeLine, sizeof sizeLine, "download size: 0x%zX", length);
  EXPECT_EQ(log.Lines(), (std::vector<wxString>{
                             "start LCD upgrade", sizeLine, "download boot loader OK", "program OK",
                             "checksum OK", "LCD upgrade completed successfully"}));
  EXPECT_EQ(setup.m_result[COMPONENT_LCD], "Program OK");
  const uint32_t blocks = static_cast<uint32_t>(length / 512);
  EXPECT_EQ(
      lcd->Request(),
      (std::string{0x1D, 0, 0, 0, static_cast<char>(blocks >> 24), static_cast<char>(blocks >> 16),
                   static_cast<char>(blocks >> 8), static_cast<char>(blocks)}));
  // The trimmed tail was erased already, so the flash equals the whole image.
  EXPECT_EQ(lcd->Flash().Bytes(), AsString(image, kProgramBytes));
  EXPECT_EQ(lcd->Receiver().MaxOutstanding(), 16);
  EXPECT_EQ(host.labels, std::vector<wxString>{"LCD Firmware Loaded Successfully"});
  EXPECT_EQ(host.gauge.back(), -1);  // the whole bar
  EXPECT_EQ(host.phaseTables, std::vector<std::vector<double>>{{1.0}});
  EXPECT_EQ(lcd->GetState(), CSimModulePiece::State::kFinished);
}

TEST_F(LcdProgrammerTest, TrimsTheErasedTailToWholeBlocks) {
  const struct {
    const char* name;
    long lastData;  // offset of the last byte that is not 0xFF; -1: none
    size_t length;  // bytes sent
    bool sizeLogged;
  } cases[] = {
      {"mid-block", 0x1234, 0x1400, true},
      {"block end", 0x3FF, 0x400, true},
      {"last byte", 0x7FFFF, 0x80000, true},
      {"erased", -1, 0x80000, false},
  };
  // Boot flash bytes in the file are read but never sent: the trim starts from the image.
  const std::vector<uint8_t> boot(kBootBytes, 0x00);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> program(kProgramBytes, 0xFF);
    for (long i = 0; i <= c.lastData; ++i) program[i] = static_cast<uint8_t>(i * 13 + 1);
    if (c.lastData >= 0) program[c.lastData] = 0x00;
    if (c.lastData < 0) {
      // A file that would only erase the display controller is refused on loading.
      EXPECT_FALSE(setup.m_lcd.LoadFromFile(WriteLcdHex(c.name, program, boot), 0));
      continue;
    }
    ASSERT_TRUE(setup.m_lcd.LoadFromFile(WriteLcdHex(c.name, program, boot), 0));
    ASSERT_TRUE(BackToText());
    std::vector<wxString> before = log.Lines();

    ASSERT_TRUE(Run(Module::kLcd)) << lcd->Failure();
    const std::vector<wxString> lines(log.Lines().begin() + before.size(), log.Lines().end());
    char sizeLine[40];
    snprintf(sizeLine, sizeof sizeLine, "download size: 0x%zX", c.length);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), wxString(sizeLine)), c.sizeLogged ? 1 : 0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const wxString& l) { return l.StartsWith("download size"); }),
              c.sizeLogged ? 1 : 0);
    const uint32_t blocks = static_cast<uint32_t>(c.length / 512);
    EXPECT_EQ(lcd->Request().substr(4),
              (std::string{0, 0, static_cast<char>(blocks >> 8), static_cast<char>(blocks)}));
    EXPECT_EQ(lcd->Receiver().BlocksReceived(), blocks);
    // The checksum covered the erased bytes up to the block end, as the controller's did.
    EXPECT_EQ(lcd->Flash().Bytes(), AsString(program.data(), program.size()));
    EXPECT_EQ(setup.m_result[COMPONENT_LCD], "Program OK");
  }
}

}  // namespace
