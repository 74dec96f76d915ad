// How image files are read before any parser sees them: only regular files, nothing larger
// than a module takes, text saved by any editor, no file without data for its module, no file
// cut short or changed while being read, and a large file held only once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CatalogueTestSupport.h"
#include "catalogue/UpgradeDataDQ34.h"
#include "catalogue/UpgradeDataDSP.h"
#include "catalogue/UpgradeDataLCDQ86.h"
#include "catalogue/UpgradeDataLW82.h"
#include "catalogue/UpgradeDataLW82R.h"
#include "catalogue/UpgradeDataMCU.h"
#include "catalogue/UpgradeDataVXP1.h"
#include "catalogue/UpgradeDataVXP2.h"
#include "catalogue/UpgradeDataZP61.h"
#include "support/LogCapture.h"

using namespace cattest;

namespace {

// One module loader with its index, so the tables below can name any of them.
struct Loader {
  const char* name;
  std::function<bool(const std::string& path, wxString& error)> load;
};

template <class Data>
Loader For(const char* name, int index = 0) {
  return {name, [index](const std::string& path, wxString& error) {
            Data data;
            const bool loaded = data.LoadFromFile(path, index);
            error = data.GetLoadError();
            return loaded;
          }};
}

// A file of the given length that takes no room (its bytes read as zeros).
std::string SparseFile(const std::string& name, off_t length) {
  const std::string path = WriteTemp(name, "");
  EXPECT_EQ(truncate(path.c_str(), length), 0);
  return path;
}

std::string FixtureText(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadAll(Fixture(name));
  return std::string(bytes.begin(), bytes.end());
}

// text (ASCII) as UTF-16 with its byte-order mark, as a Windows editor saves it.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

std::string Message(const std::string& path, const std::string& reason) {
  return "The file \"" + path + "\" could not be loaded:\n" + reason + ".";
}

}  // namespace

TEST(ImageFile, OnlyRegularFilesAreRead) {
  const std::string fifo = testing::TempDir() + "catalogue_image.fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer used to block the start-up for ever in open().
  for (const std::string& path : {testing::TempDir(), fifo, std::string("/dev/null")}) {
    for (const Loader& loader : {For<CUpgradeDataDQ34>("dq34"), For<CUpgradeDataMCU>("mcu"),
                                 For<CUpgradeDataDSP>("dsp")}) {
      SCOPED_TRACE(path + " as " + loader.name);
      wxString error;
      EXPECT_FALSE(loader.load(path, error));
      EXPECT_EQ(error, Message(path, "not a regular file"));
    }
  }
  std::remove(fifo.c_str());
}

TEST(ImageFile, FilesLargerThanTheModuleTakesAreRefusedUnread) {
  // Just over 4 GiB: the size used to be cut to 32 bits.
  const off_t huge = (off_t(1) << 32) + 1;
  const std::string raw = SparseFile("huge.bin", huge);
  const std::string text = SparseFile("huge.txt", off_t(kMaxTextFileBytes) + 1);
  struct Case {
    Loader loader;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {For<CUpgradeDataDQ34>("dq34"), raw, "too large: 4294967297 bytes, at most 16777216 taken"},
      {For<CUpgradeDataVXP2>("vxp2", 1), raw,
       "too large: 4294967297 bytes, at most 16777216 taken"},
      {For<CUpgradeDataZP61>("zp61", 2), raw,
       "too large: 4294967297 bytes, at most 16777216 taken"},
      {For<CUpgradeDataLW82>("lw82"), raw, "wrong size: 4294967297 bytes, 524288 expected"},
      {For<CUpgradeDataDSP>("dsp"), text, "too large: 67108865 bytes, at most 67108864 taken"},
      {For<CUpgradeDataLW82R>("lw82r"), text, "too large: 67108865 bytes, at most 67108864 taken"},
      {For<CUpgradeDataZP61>("zp61"), text, "too large: 67108865 bytes, at most 67108864 taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loader.name);
    wxString error;
    EXPECT_FALSE(c.loader.load(c.path, error));
    EXPECT_EQ(error, Message(c.path, c.reason));
  }
  // The limit itself is taken.
  CUpgradeDataDQ34 dq34;
  ASSERT_TRUE(dq34.LoadFromFile(SparseFile("largest.bin", off_t(kMaxRawFileBytes)), 0));
  EXPECT_EQ(dq34.GetImageSize(0), kMaxRawFileBytes);
  std::remove(raw.c_str());
  std::remove(text.c_str());
}

TEST(ImageFile, TextSavedWithByteOrderMarksReadsFully) {
  const std::string mcu = FixtureText("mcu.s28");
  const std::string lcd = FixtureText("lcd.hex");
  const std::string words = "words, header\r\n0x10, a\r\n20, b\r\n";
  struct Encoding {
    const char* name;
    std::function<std::string(const std::string&)> encode;
  };
  const Encoding encodings[] = {
      {"utf-8 with mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
      {"utf-16le", [](const std::string& t) { return Utf16(t, false); }},
      {"utf-16be", [](const std::string& t) { return Utf16(t, true); }},
  };
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.name);
    CUpgradeDataMCU m;
    ASSERT_TRUE(m.LoadFromFile(WriteTemp("enc.s28", e.encode(mcu)), 0)) << m.GetLoadError();
    EXPECT_EQ(std::vector<uint8_t>(m.GetImageData(0), m.GetImageData(0) + 0x40000),
              Blob("mcu_q82a_lw82"));
    CUpgradeDataLCDQ86 l;
    ASSERT_TRUE(l.LoadFromFile(WriteTemp("enc.hex", e.encode(lcd)), 0)) << l.GetLoadError();
    EXPECT_EQ(std::vector<uint8_t>(l.GetImageData(0), l.GetImageData(0) + 0x80000),
              Blob("lcd_q86"));
    CUpgradeDataDSP d;
    ASSERT_TRUE(d.LoadFromFile(WriteTemp("enc.txt", e.encode(words)), 0)) << d.GetLoadError();
    EXPECT_EQ(d.GetImageSize(0), 2u);
    EXPECT_EQ(d.GetImageData(0)[4], 20);
  }
  // A character beyond ASCII inside a record is a bad digit, not a silently dropped line.
  CUpgradeDataLCDQ86 l;
  std::string bad = Utf16(IntelRecord(0, 0, {1}), false);
  bad[6] = '\x41';
  bad[7] = '\x04';  // U+0441, CYRILLIC SMALL LETTER ES, looks like "c"
  EXPECT_FALSE(l.LoadFromFile(WriteTemp("cyrillic.hex", bad), 0));
}

TEST(ImageFile, FilesWithoutDataForTheModuleAreRefused) {
  // Such a file used to load an image of erased bytes, which would wipe the module.
  const std::string empty = WriteTemp("empty.bin", "");
  struct Case {
    Loader loader;
    std::string path;
    std::string module;
  };
  const Case cases[] = {
      {For<CUpgradeDataMCU>("mcu"), empty, "MCU"},
      {For<CUpgradeDataMCU>("mcu given Intel HEX"), Fixture("lcd.hex"), "MCU"},
      {For<CUpgradeDataVXP1>("vxp1 given S3 records"), Fixture("vxp1_s3.s37"), "ZP41 MCU"},
      {For<CUpgradeDataLW82R>("lw82r below its image"),
       WriteTemp("low.s28", S2Record(0x0FFFF0, {1, 2, 3}) + "\n" + S5Record(1) + "\n"), "LW82R"},
      {For<CUpgradeDataLCDQ86>("lcd"), empty, "LCD"},
      {For<CUpgradeDataLCDQ86>("lcd boot flash only"),
       WriteTemp("boot.hex", IntelRecord(4, 0, {0x1F, 0xC0}) + "\n" + IntelRecord(0, 0, {1, 2}) +
                                 "\n" + kIntelEnd + "\n"),
       "LCD"},
      {For<CUpgradeDataZP61>("zp61 mcu"), empty, "ZP61"},
      {For<CUpgradeDataZP61>("zp61 flash", 1), empty, "ZP61"},
      {For<CUpgradeDataDSP>("dsp header only"), WriteTemp("header.txt", "words, header\n"), "DSP"},
      {For<CUpgradeDataDSP>("dsp slave", 1), empty, "DSP"},
      {For<CUpgradeDataDQ34>("dq34"), empty, "DQ34"},
      {For<CUpgradeDataVXP2>("vxp2", 3), empty, "ZP41 VXP"},
  };
  testsupport::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loader.name);
    wxString error;
    EXPECT_FALSE(c.loader.load(c.path, error));
    const std::string reason = "no data for " + c.module + " in the file";
    EXPECT_EQ(error, Message(c.path, reason));
    EXPECT_EQ(log.Lines().back(), "could not load " + c.path + ": " + reason);
  }
  // A refused file leaves the built-in image in place.
  CUpgradeDataMCU mcu;
  ASSERT_TRUE(mcu.SelectByKey("Q86_LW82R"));
  EXPECT_FALSE(mcu.LoadFromFile(empty, 0));
  EXPECT_STREQ(mcu.GetVersion(), wxT("v1.29"));
}

TEST(ImageFile, FilesCutShortAreRefused) {
  const std::vector<std::string> hex = FixtureLines("lcd.hex");
  const std::vector<std::string> zp61 = FixtureLines("zp61.hex");
  const std::vector<std::string> srec = FixtureLines("vxp1.s28");
  const auto join = [](std::vector<std::string>::const_iterator first,
                       std::vector<std::string>::const_iterator last) {
    std::string text;
    for (; first != last; ++first) text += *first + "\n";
    return text;
  };
  // srec_cat closes its files with an S5 count record alone, unless told otherwise.
  ASSERT_EQ(srec.back().substr(0, 2), "S5");
  ASSERT_GT(srec.size(), 4u);
  const std::string noCount =
      "the file ends without a count or termination record; it may be cut short";
  const std::string noEnd = "the file ends without its end-of-file record; it may be cut short";
  // One data record left out before the count record.
  std::vector<std::string> gap = srec;
  gap.erase(gap.begin() + 2);
  // A count record after the header and 50 data records, the rest of the data after it and
  // no record closing the file: it used to load as whole.
  std::vector<std::string> early = FixtureLines("mcu.s28");
  ASSERT_EQ(early.back().substr(0, 2), "S5");
  early.pop_back();
  early.insert(early.begin() + 51, S5Record(50));
  struct Case {
    Loader loader;
    std::string path;
    std::string reason;  // empty: the file loads
  };
  const Case cases[] = {
      {For<CUpgradeDataVXP1>("s5 count record alone"), Fixture("vxp1.s28"), ""},
      {For<CUpgradeDataVXP1>("s8 termination record alone"), Fixture("vxp1_s8.s28"), ""},
      {For<CUpgradeDataVXP1>("s5 and s8"), Fixture("vxp1_s5_s8.s28"), ""},
      {For<CUpgradeDataVXP1>("no closing record"), Fixture("vxp1_open.s28"), noCount},
      {For<CUpgradeDataVXP1>("last line lost"),
       WriteTemp("cut.s28", join(srec.begin(), srec.end() - 1)), noCount},
      {For<CUpgradeDataVXP1>("count disagrees"), WriteTemp("gap.s28", join(gap.begin(), gap.end())),
       wxString::Format("line %zu: the count record says %zu data records, %zu come before it",
                        gap.size(), srec.size() - 2, srec.size() - 3)
           .ToStdString()},
      {For<CUpgradeDataMCU>("count record early"),
       WriteTemp("early.s28", join(early.begin(), early.end())),
       "line 53: data after the count or termination record on line 52"},
      {For<CUpgradeDataLCDQ86>("no end-of-file record"), Fixture("lcd_open.hex"), noEnd},
      // The first 20 lines used to load as a whole image, the rest erased.
      {For<CUpgradeDataLCDQ86>("first 20 lines"),
       WriteTemp("cut.hex", join(hex.begin(), hex.begin() + 20)), noEnd},
      {For<CUpgradeDataZP61>("zp61 without end-of-file record"),
       WriteTemp("cut_zp61.hex", join(zp61.begin(), zp61.end() - 1)), noEnd},
      // A word list has no count or end line: only a cut inside a number shows, as a last
      // line without its "," and without a line end. Whole last lines without one still load.
      {For<CUpgradeDataDSP>("dsp cut inside a word"), WriteTemp("cut.txt", "h,\n1,\n2,\n0x1F"),
       "line 4: the file ends inside a word, before its \",\"; it may be cut short"},
      {For<CUpgradeDataDSP>("dsp cut after a digit"), WriteTemp("cut1.txt", "h,\r\n1,\r\n2"),
       "line 3: the file ends inside a word, before its \",\"; it may be cut short"},
      {For<CUpgradeDataDSP>("dsp last word without a line end"),
       WriteTemp("open.txt", "h,\n1,\n2, last"), ""},
      {For<CUpgradeDataDSP>("dsp comment without a line end"),
       WriteTemp("comment.txt", "h,\n1,\n// end"), ""},
      {For<CUpgradeDataDSP>("dsp number without \",\" before a line end"),
       WriteTemp("nocomma.txt", "h,\n1,\n2\n"), ""},
  };
  testsupport::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loader.name);
    wxString error;
    const size_t logged = log.Lines().size();
    EXPECT_EQ(c.loader.load(c.path, error), c.reason.empty()) << error;
    if (c.reason.empty()) continue;
    EXPECT_EQ(error, Message(c.path, c.reason));
    ASSERT_EQ(log.Lines().size(), logged + 1);
    EXPECT_EQ(log.Lines().back(), "could not load " + c.path + ": " + c.reason);
  }
}

TEST(ImageFile, AFileThatGivesLessThanItsSizeIsRefused) {
  // A sysfs attribute claims a page and gives a few bytes, as a file cut while it is read does.
  const std::string path = "/sys/devices/system/cpu/online";
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      size_t(info.st_size) <= ReadAll(path).size()) {
    GTEST_SKIP() << path << " is no regular file larger than its content here";
  }
  std::vector<uint8_t> bytes;
  CReadError error;
  EXPECT_FALSE(ReadFileBytes(path, kMaxRawFileBytes, bytes, error));
  EXPECT_EQ(error.Describe(), "the file changed while being read");
  EXPECT_TRUE(bytes.empty());
  wxString message;
  EXPECT_FALSE(For<CUpgradeDataDQ34>("dq34").load(path, message));
  EXPECT_EQ(message, Message(path, "the file changed while being read"));
}

TEST(ImageFile, ALargeTextFileIsHeldOnlyOnce) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "ThreadSanitizer's shadow memory counts every byte in use several times over";
#endif
  // 32 MB of empty lines given to "-dsp" used to need 1.2 GB on the way to being refused.
  constexpr size_t kBytes = size_t(32) << 20;
  const std::string path = WriteTemp("lines.txt", std::string(kBytes, '\n'));
  // In a child, so the high-water mark of the memory in use starts afresh.
  EXPECT_EXIT(
      {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        CUpgradeDataDSP dsp;
        const bool loaded = dsp.LoadFromFile(path, 0);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const size_t grownBytes = size_t(after.ru_maxrss - before.ru_maxrss) * 1024;
        std::fprintf(stderr, "grown by %zu bytes\n", grownBytes);
        std::_Exit(!loaded && grownBytes < 2 * kBytes ? 0 : 1);
      },
      testing::ExitedWithCode(0), "grown by");
  std::remove(path.c_str());
}
