// unitsim: a simulated Q82A/Q86 unit on a pseudo-terminal, for trying the loader or a
// terminal program by hand. Prints the slave path on its first line (and a new one each
// time a pulled adapter is plugged in again), then serves until SIGINT/SIGTERM or the end
// of its standard input; lines typed on standard input go to the loader as if the unit
// had sent them, except "!power MODE", "!unplug" and "!replug".
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimBootLoader.h"
#include "sim/SimDq34.h"
#include "sim/SimDsp.h"
#include "sim/SimFaultPlan.h"
#include "sim/SimLcdController.h"
#include "sim/SimLumoraCard.h"
#include "sim/SimLw82Board.h"
#include "sim/SimLw82rBoard.h"
#include "sim/SimUnit.h"
#include "sim/SimVideoMcu.h"
#include "sim/SimVxp.h"
#include "sim/SimZp61Module.h"

namespace {

// Standard input is read in chunks of this size; a line longer than one chunk is put together in
// the pending text across reads.
constexpr int kStdinBufferBytes = 1024;

// Read end [0] is polled by the main loop and write end [1] gets one byte per event, so a wake-up
// is only a readable pipe. The byte's value does not matter. Besides SIGINT and SIGTERM, the
// transcript listener writes here on a hang-up, so that also ends serving.
int g_signalPipe[2] = {-1, -1};
// Written on the unit's service thread when the adapter is pulled; the main loop replugs.
int g_unplugPipe[2] = {-1, -1};

// Only write() is called, which is async-signal-safe. The same function is also called directly
// from the transcript listener, not only as a handler.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
}

// Accepts only a whole non-negative decimal. "12" gives 12, while "", "12ms" and "-3" all return
// false, through the empty check, the end check and the sign check in turn.
bool ParseCount(const char* text, long& value) {
  char* end = nullptr;
  value = strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && value >= 0;
}

// "8000" -> the bytes 0x80 0x00; an empty text is no bytes.
bool ParseHexBytes(const char* text, std::string& bytes) {
  // Both checks run before bytes is cleared, so on a rejected text bytes keeps what it held. An
  // odd length such as "800" or any non-hex character such as "8g" is refused.
  const size_t length = strlen(text);
  if (length % 2 != 0 || strspn(text, "0123456789abcdefABCDEF") != length) return false;
  bytes.clear();
  for (size_t i = 0; i < length; i += 2) {
    // std::stoi cannot throw here because each piece is exactly two checked hex digits; "80"
    // becomes 128, stored as the byte 0x80.
    bytes += static_cast<char>(std::stoi(std::string(text + i, 2), nullptr, 16));
  }
  return true;
}

// The cast to unsigned char keeps toupper away from negative values, which it does not accept.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// Keeps each log entry on one line. A CR byte, for example, comes out as the four characters \x0D,
// and bytes of 0x7F and above are escaped the same way. The buffer of 8 fits the longest escape,
// "\xFF", plus its terminator.
std::string Printable(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

void LogEvent(const CSimEvent& event) {
  const char* tag = "";
  switch (event.kind) {
    case CSimEventKind::kReceivedLine:
      tag = "<- ";
      break;
    case CSimEventKind::kWrongBaudLine:
      tag = "<- (wrong baud, ignored) ";
      break;
    case CSimEventKind::kOverlongLine:
      tag = "<- (overlong, discarded) ";
      break;
    case CSimEventKind::kSentLine:
      tag = "-> ";
      break;
    case CSimEventKind::kSwitch:
      tag = "switched to ";
      break;
    case CSimEventKind::kHangUp:
      tag = "hung up";
      break;
    case CSimEventKind::kUnplug:
      tag = "adapter pulled";
      break;
    case CSimEventKind::kReplug:
      tag = "adapter plugged in again as ";
      break;
    case CSimEventKind::kPowerCycle:
      tag = "power cycle, up in ";
      break;
    case CSimEventKind::kStage:
      tag = "stage: ";
      break;
    case CSimEventKind::kBlock:
      tag = "";
      break;
    case CSimEventKind::kFault:
      tag = "fault: ";
      break;
    case CSimEventKind::kError:
      tag = "loader error: ";
      break;
    case CSimEventKind::kNote:
      tag = "note: ";
      break;
  }
  // kBlock has an empty tag, so a block event prints only its text after the baud prefix.
  fprintf(stderr, "[%d baud] %s%s\n", event.baud, tag, Printable(event.text).c_str());
}

// Holds every command-line choice as the option actions fill it in. The initialisers are what
// applies when an option is absent. The ...Given flags tell a value that was set apart from a
// default, so that ParseArguments and Configure override only what was asked for.
struct Settings {
  CSimIdentity identity;
  bool buildGiven = false;
  std::vector<std::pair<std::string, std::string>> extra;
  bool bootLoader = false;
  bool bootStatusGiven = false;
  std::string bootStatus;
  bool idCodeGiven = false;
  std::string idCode;
  bool bootWhenMissing = false;
  CSimLoadFault loadFault = CSimLoadFault::kNone;
  CSimBootFault bootFault = CSimBootFault::kNone;
  CSimBlockFault mainFault = CSimBlockFault::kNone;
  long mainFaultBlock = 0;
  bool mainWrongCrc = false;
  long ackDelay = 0;
  CSimLumoraCard::Script lumoraCard = CSimLumoraCard::UsbFound();
  bool echo = false;
  long noise = 0;
  long noiseEvery = 0;
  long delay = 0;
  bool silent = false;
  bool upperCaseKeys = false;
  CSimWrongAnswer wrongAnswer = CSimWrongAnswer::kNone;
  long hangUpAfter = 0;
  long replugAfter = 0;
  int pace = 0;
  bool anyBaud = false;
  bool quiet = false;
  bool ignoreStdin = false;
  std::string flashDir;
  std::string settingsOut;
  std::vector<CSimFault> faults;
  bool help = false;
};

// What an option does with its argument (nullptr for a flag): an error message, or empty.
using Action = std::string (*)(Settings& settings, const char* arg);

// A pointer to member lets one template give a separate Action per bool field, so every flag row
// fits the same function-pointer type. The argument is ignored because getopt_long passes none for
// flags.
template <bool Settings::*Field>
std::string SetFlag(Settings& settings, const char*) {
  settings.*Field = true;
  return {};
}

// A count that does not parse returns an error, which makes ParseArguments exit with status 2. The
// field's content after such a failure therefore never reaches the unit.
template <long Settings::*Field>
std::string SetCount(Settings& settings, const char* arg) {
  if (!ParseCount(arg, settings.*Field)) return std::string("\"") + arg + "\" is not a count";
  return {};
}

// A later option for the same key replaces the earlier one in identity.versions. An empty version
// is stored as given, not skipped.
std::string SetVersion(Settings& settings, const char* key, const char* version) {
  settings.identity.versions[key] = version;
  return {};
}

// Splits at the first '=', so only the key must be non-empty and the value may hold further '='
// signs. "a=b=c" stores key "a" with value "b=c", and "a=" stores an empty value. Repeated keys
// are all kept, in order.
std::string SetExtra(Settings& settings, const char* arg) {
  const char* equals = strchr(arg, '=');
  if (!equals || equals == arg) return std::string("--set needs KEY=VALUE, not \"") + arg + "\"";
  settings.extra.emplace_back(std::string(arg, static_cast<size_t>(equals - arg)),
                              std::string(equals + 1));
  return {};
}

// An empty argument is zero valid bytes and is accepted, so the given flag is set with no status
// bytes.
std::string SetBootStatus(Settings& settings, const char* arg) {
  settings.bootStatusGiven = true;
  if (!ParseHexBytes(arg, settings.bootStatus)) {
    return std::string("--boot-status takes hexadecimal bytes, not \"") + arg + "\"";
  }
  return {};
}

// The byte count must equal CSimBootLoader::kIdBytes, so 14 hex digits are needed when that is 7.
std::string SetIdCode(Settings& settings, const char* arg) {
  settings.idCodeGiven = true;
  if (!ParseHexBytes(arg, settings.idCode) || settings.idCode.size() != CSimBootLoader::kIdBytes) {
    return std::string("--id-code takes 7 hexadecimal bytes, not \"") + arg + "\"";
  }
  return {};
}

// Looks name up in a table of named values.
template <typename T, size_t N>
bool Lookup(const std::pair<const char*, T> (&table)[N], const std::string& name, T& value) {
  // Matching is exact and case-sensitive, and the first matching row wins. On a miss, value keeps
  // what it held.
  for (const auto& [text, entry] : table) {
    if (name == text) {
      value = entry;
      return true;
    }
  }
  return false;
}

std::string UnknownFault(const char* arg) {
  return std::string("unknown fault \"") + arg + "\" (see --help)";
}

// Each of these single-name fault options replaces any earlier value, so only the last
// --load-fault or --boot-fault counts.
std::string SetLoadFault(Settings& settings, const char* arg) {
  static const std::pair<const char*, CSimLoadFault> kFaults[] = {
      {"silent-after-boot", CSimLoadFault::kSilentAfterBoot},
      {"no-upgrade-ok", CSimLoadFault::kNoUpgradeOk},
      {"no-ready-line", CSimLoadFault::kNoReadyLine},
  };
  return Lookup(kFaults, arg, settings.loadFault) ? std::string() : UnknownFault(arg);
}

std::string SetBootFault(Settings& settings, const char* arg) {
  static const std::pair<const char*, CSimBootFault> kFaults[] = {
      {"no-version", CSimBootFault::kNoVersion}, {"no-baud-echo", CSimBootFault::kNoBaudEcho},
      {"bad-status", CSimBootFault::kBadStatus}, {"id-not-verified", CSimBootFault::kIdNotVerified},
      {"reject-sum", CSimBootFault::kRejectSum}, {"no-ready-line", CSimBootFault::kNoReadyLine},
  };
  return Lookup(kFaults, arg, settings.bootFault) ? std::string() : UnknownFault(arg);
}

// "no-ack:12" and the like.
std::string SetMainFault(Settings& settings, const char* arg) {
  static const std::pair<const char*, CSimBlockFault> kFaults[] = {
      {"no-ack", CSimBlockFault::kNoAck},
      {"wrong-ack", CSimBlockFault::kWrongAck},
      {"hang-up", CSimBlockFault::kHangUp},
      {"unplug", CSimBlockFault::kUnplug},
  };
  // The name is the text before the first colon and the block number the text after it.
  // "no-ack:12" gives kNoAck at block 12. A missing colon, a bad number or an unknown name all
  // return the same message.
  const char* colon = strchr(arg, ':');
  if (!colon || !ParseCount(colon + 1, settings.mainFaultBlock) ||
      !Lookup(kFaults, std::string(arg, static_cast<size_t>(colon - arg)), settings.mainFault)) {
    return "--main-fault takes no-ack:N, wrong-ack:N, hang-up:N or unplug:N";
  }
  return {};
}

// ParseSimFault's own message is passed up unchanged. Each --fault appends, so the plan gets them
// in command-line order.
std::string AddFault(Settings& settings, const char* arg) {
  CSimFault fault;
  std::string error;
  if (!ParseSimFault(arg, fault, error)) return error;
  settings.faults.push_back(fault);
  return {};
}

// "install-error:" must be followed by a positive count. "install-error:0" and a bare
// "install-error:" are both refused, the latter by ParseCount's empty check.
std::string SetLumoraCard(Settings& settings, const char* arg) {
  const std::string script = arg;
  const std::string installError = "install-error:";
  long code = 0;
  if (script == "usb") {
    settings.lumoraCard = CSimLumoraCard::UsbFound();
  } else if (script == "internet") {
    settings.lumoraCard = CSimLumoraCard::UsbMissingThenInternet();
  } else if (script == "server-error") {
    settings.lumoraCard = CSimLumoraCard::ServerError(1);
  } else if (script.compare(0, installError.size(), installError) == 0 &&
             ParseCount(arg + installError.size(), code) && code > 0) {
    settings.lumoraCard = CSimLumoraCard::InstallError(static_cast<int>(code));
  } else {
    return "--lumora-card takes usb, internet, server-error or install-error:CODE";
  }
  return {};
}

std::string SetWrongAnswer(Settings& settings, const char* arg) {
  static const std::pair<const char*, CSimWrongAnswer> kModes[] = {
      {"other", CSimWrongAnswer::kOtherKey},
      {"dot", CSimWrongAnswer::kDotReplaced},
      {"last-dot", CSimWrongAnswer::kLastDotReplaced},
  };
  return Lookup(kModes, arg, settings.wrongAnswer) ? std::string()
                                                   : "--wrong-answer takes other, dot or last-dot";
}

// "slave" maps to CSimUnit::kPaceAtSlaveRate. Otherwise only a positive number is taken, so --pace
// can never set 0; 0 stays the value when the option is absent.
std::string SetPace(Settings& settings, const char* arg) {
  long number = 0;
  if (strcmp(arg, "slave") == 0) {
    settings.pace = CSimUnit::kPaceAtSlaveRate;
  } else if (ParseCount(arg, number) && number > 0) {
    settings.pace = static_cast<int>(number);
  } else {
    return "--pace takes a baud rate or \"slave\"";
  }
  return {};
}

// One row drives both getopt_long and the usage text, so adding a row adds the option and its help
// together. A non-null section starts a heading before that row, so rows are grouped by their
// order in the table.
struct OptionRow {
  const char* section;  // the heading of the group it opens in the usage text, or nullptr
  const char* name;
  const char* argument;  // as the usage text names it; nullptr for a flag
  const char* help;      // lines after the first are indented under it
  Action action;
};

// The captureless lambdas convert to the Action function pointer. A row's index is also its
// getopt_long value, so rows can be moved without breaking the mapping, because both sides derive
// from the same position.
const OptionRow kOptions[] = {
    {"identity", "model", "NAME", "Q86, Q82A (any case) or Recover          [Q86]",
     [](Settings& s, const char* a) {
       s.identity.model = a;
       return std::string();
     }},
    {nullptr, "build", "KEY", "Main.Build answer                 [MODEL_LW82R]",
     [](Settings& s, const char* a) {
       s.identity.build = a;
       // Marks the build as chosen, so ParseArguments does not replace it with one made from the
       // model.
       s.buildGiven = true;
       return std::string();
     }},
    {nullptr, "serial", "TEXT", "Main.Serial answer",
     [](Settings& s, const char* a) {
       s.identity.serial = a;
       return std::string();
     }},
    {nullptr, "config", "HEX8", "Video.Config answer                 [20000001]",
     [](Settings& s, const char* a) {
       s.identity.config = a;
       return std::string();
     }},
    {nullptr, "main-version", "V", "Main.Version answer; an empty V makes the module absent",
     [](Settings& s, const char* a) { return SetVersion(s, "Main.Version", a); }},
    {nullptr, "lcd-version", "V", "LCD.Version answer, as above",
     [](Settings& s, const char* a) { return SetVersion(s, "LCD.Version", a); }},
    {nullptr, "dsp-version", "V", "DSP.Version answer, as above",
     [](Settings& s, const char* a) { return SetVersion(s, "DSP.Version", a); }},
    {nullptr, "video-version", "V", "Video.Version answer, as above",
     [](Settings& s, const char* a) { return SetVersion(s, "Video.Version", a); }},
    {nullptr, "video-mcu-version", "V", "Video.Version.MCU answer, as above",
     [](Settings& s, const char* a) { return SetVersion(s, "Video.Version.MCU", a); }},
    {nullptr, "video-vxp-version", "V", "Video.Version.VXP answer, as above",
     [](Settings& s, const char* a) { return SetVersion(s, "Video.Version.VXP", a); }},
    {nullptr, "lumora-version", "V", "Lumora.Version answer, as above",
     [](Settings& s, const char* a) { return SetVersion(s, "Lumora.Version", a); }},
    {nullptr, "set", "KEY=VALUE", "any other stored key (repeatable)", SetExtra},
    {nullptr, "boot-loader", nullptr, "sit in the main MCU's serial boot loader (9600 baud)",
     SetFlag<&Settings::bootLoader>},
    {nullptr, "boot-status", "HEX",
     "every status read answers these bytes instead of\nSRD 80 and SRD1 (0C once the ID was "
     "verified)",
     SetBootStatus},
    {nullptr, "id-code", "HEX", "the 7-byte ID code the boot loader holds [FF x 7]", SetIdCode},
    {nullptr, "boot-when-missing", nullptr,
     "after a main-firmware load cut short, power cycles\ncome up in the boot loader",
     SetFlag<&Settings::bootWhenMissing>},
    {nullptr, "lumora-card", "SCRIPT",
     "what the Lumora card does once started: usb, internet,\nserver-error or "
     "install-error:CODE          [usb]",
     SetLumoraCard},
    {"faults", "echo", nullptr, "echo every received line before answering",
     SetFlag<&Settings::echo>},
    {nullptr, "noise", "N", "N noise lines after every received line", SetCount<&Settings::noise>},
    {nullptr, "noise-every", "MS", "an unsolicited noise line every MS ms",
     SetCount<&Settings::noiseEvery>},
    {nullptr, "delay", "MS", "answers leave MS ms after their command", SetCount<&Settings::delay>},
    {nullptr, "silent", nullptr, "answer nothing", SetFlag<&Settings::silent>},
    {nullptr, "upper-case-keys", nullptr, "answer keys in upper case",
     SetFlag<&Settings::upperCaseKeys>},
    {nullptr, "wrong-answer", "MODE", "other | dot | last-dot", SetWrongAnswer},
    {nullptr, "hang-up-after", "N", "close the line on the N-th received line",
     SetCount<&Settings::hangUpAfter>},
    {nullptr, "load-fault", "F", "silent-after-boot | no-upgrade-ok | no-ready-line", SetLoadFault},
    {nullptr, "boot-fault", "F",
     "no-version | no-baud-echo | bad-status |\nid-not-verified | reject-sum | no-ready-line",
     SetBootFault},
    {nullptr, "main-fault", "F:N",
     "no-ack | wrong-ack | hang-up | unplug at main firmware\nblock N (counted from 0 in the "
     "order sent); unplug\npulls the adapter: the line closes, the unit runs on",
     SetMainFault},
    {nullptr, "fault", "KIND@POINT",
     "KIND once the run reaches POINT (repeatable). KIND:\nunplug, hang (silent until \"!power\"), "
     "power-cut,\n"
     "noise (a line every 50 ms until \"!power\"), garbage,\nlong-line (4096 bytes) or "
     "refuse-writes (echoed, not\nstored). POINT: detect:N (received line N),\nsettings:N "
     "(line N of the settings read-out),\nrestore:N (setting N written), loader:MODULE (before\n"
     "its ready line), block:MODULE:N, checksum:MODULE,\nreboot:MODULE or byte:N (of the "
     "output, from 0).\nMODULE: main, lcd, dsp, dq34, lw82, lw82r, zp61,\nvideo-mcu, vxp, lumora",
     AddFault},
    {nullptr, "replug-after", "MS",
     "MS ms after the adapter was pulled, plug it in again on\na new pseudo-terminal and print "
     "its path (0: only on\n\"!replug\")",
     SetCount<&Settings::replugAfter>},
    {nullptr, "main-wrong-crc", nullptr, "the main firmware loader answers a wrong CRC-32",
     SetFlag<&Settings::mainWrongCrc>},
    {nullptr, "ack-delay", "MS", "the main firmware loader acknowledges blocks MS ms late",
     SetCount<&Settings::ackDelay>},
    {"line", "pace", "BAUD|slave", "emulate the line rate (slave: the rate set on the port)",
     SetPace},
    {nullptr, "any-baud", nullptr, "answer at any baud rate (default: 115200 only)",
     SetFlag<&Settings::anyBaud>},
    {"output", "quiet", nullptr, "do not log the traffic on standard error",
     SetFlag<&Settings::quiet>},
    {nullptr, "ignore-stdin", nullptr, "serve until a signal only (for running in the background)",
     SetFlag<&Settings::ignoreStdin>},
    {nullptr, "flash-dir", "DIR",
     "at the end, write the flash of the main MCU, the LCD and the\nZP61 sections to DIR "
     "(main.bin, lcd.bin, zp61-N.bin)",
     [](Settings& s, const char* a) {
       s.flashDir = a;
       return std::string();
     }},
    {nullptr, "settings-out", "FILE",
     "at the end, write every stored key as KEY=VALUE lines\nto FILE",
     [](Settings& s, const char* a) {
       s.settingsOut = a;
       return std::string();
     }},
    {nullptr, "help", nullptr, "", SetFlag<&Settings::help>},
};
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
// getopt_long's value for kOptions[i] is kFirstOption + i, clear of its own characters.
constexpr int kFirstOption = 256;
// Help text starts in this column. "  --boot-status HEX" is 19 characters, so it is padded with 7
// spaces before its first help line.
constexpr size_t kHelpColumn = 26;

void Usage(FILE* out) {
  fputs(
      "usage: unitsim [options]\n"
      "Opens a pseudo-terminal, prints its slave path and answers the unit's text\n"
      "protocol (115200 baud, 8N1) on it until interrupted or standard input ends.\n"
      "\n",
      out);
  for (const OptionRow& row : kOptions) {
    if (row.section) fprintf(out, "%s:\n", row.section);
    std::string head = std::string("  --") + row.name;
    if (row.argument) head += std::string(" ") + row.argument;
    const std::string help = row.help;
    // A head too long for the column stands on a line of its own.
    if (help.empty() || head.size() >= kHelpColumn) {
      fprintf(out, "%s\n", head.c_str());
      head.clear();
    }
    for (size_t begin = 0; begin < help.size();) {
      // find returns npos after the last newline, and min turns that into the text's end. For
      // "a\nb", the first pass prints "a" and sets begin to 2, and the second prints "b" and sets
      // begin to 4, which ends the loop.
      const size_t end = std::min(help.find('\n', begin), help.size());
      fprintf(out, "%-*s%s\n", static_cast<int>(kHelpColumn), head.c_str(),
              help.substr(begin, end - begin).c_str());
      // After the first line the head is empty, so continuation lines get only the padding and
      // stay under the first line's help.
      head.clear();
      begin = end + 1;
    }
  }
  fputs(
      "standard input: a line goes to the loader as if the unit sent it; the line\n"
      "  \"!power normal|recovery|boot-loader\" power-cycles the unit instead, \"!unplug\"\n"
      "  pulls the adapter and \"!replug\" plugs it in again (its new path is printed).\n",
      out);
}

// Returns 0 to go on, otherwise the exit status (-1: exit 0 without serving).
int ParseArguments(int argc, char** argv, Settings& settings) {
  // Every row becomes a long option whose value is kFirstOption plus its index. The all-zero entry
  // at the end marks the array's end for getopt_long.
  std::vector<option> options;
  for (int i = 0; i < kOptionCount; ++i) {
    options.push_back({kOptions[i].name, kOptions[i].argument ? required_argument : no_argument,
                       nullptr, kFirstOption + i});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  int value;
  // The empty short-option string means only long options exist.
  while ((value = getopt_long(argc, argv, "", options.data(), nullptr)) != -1) {
    const int index = value - kFirstOption;
    // An unknown option or a missing argument makes getopt_long return '?', which is below
    // kFirstOption and lands here.
    if (index < 0 || index >= kOptionCount) {
      Usage(stderr);
      return 2;
    }
    const std::string error = kOptions[index].action(settings, optarg);
    if (!error.empty()) {
      fprintf(stderr, "unitsim: %s\n", error.c_str());
      return 2;
    }
    // Checked after each option, so --help stops parsing at once. Later options are never looked
    // at, while an error in an earlier one has already returned 2.
    if (settings.help) {
      Usage(stdout);
      return -1;
    }
  }
  // Any argument left after the options is rejected.
  if (optind < argc) {
    fprintf(stderr, "unitsim: unexpected argument \"%s\"\n", argv[optind]);
    return 2;
  }
  // Model "q82a" with no --build gives "Q82A_LW82R". The check for "Recover" is case-sensitive, so
  // "recover" gets "RECOVER_LW82R".
  if (!settings.buildGiven && settings.identity.model != "Recover") {
    settings.identity.build = Upper(settings.identity.model) + "_LW82R";
  }
  return 0;
}

// Applies the settings to the text protocol, the main firmware's receiver and the boot loader,
// then adds the LCD and LW82 modules. The LCD controller comes in from main, so main can still
// read its flash once serving ends.
void Configure(CSimUnit& unit, const Settings& settings,
               const std::shared_ptr<CSimLcdController>& lcd) {
  CSimTextProtocol& text = unit.Text();
  for (const auto& [key, value] : settings.extra) text.SetValue(key, value);
  text.SetEcho(settings.echo);
  text.SetNoiseLines(static_cast<int>(settings.noise));
  text.SetNoiseInterval(std::chrono::milliseconds(settings.noiseEvery));
  text.SetAnswerDelay(std::chrono::milliseconds(settings.delay));
  text.SetSilent(settings.silent);
  text.SetUpperCaseKeys(settings.upperCaseKeys);
  text.SetWrongAnswer(settings.wrongAnswer);
  text.SetHangUpAfterLines(static_cast<int>(settings.hangUpAfter));
  unit.SetPacingBaud(settings.pace);
  unit.SetBaudCheck(!settings.anyBaud);
  unit.Modules().SetFault(settings.loadFault);
  unit.SetBootLoaderWhenFirmwareMissing(settings.bootWhenMissing);
  CSimMainFirmware& main = unit.MainFirmware();
  main.Receiver().SetFault(settings.mainFault, static_cast<size_t>(settings.mainFaultBlock));
  main.Receiver().SetAckDelay(std::chrono::milliseconds(settings.ackDelay));
  main.SetWrongChecksum(settings.mainWrongCrc);
  CSimBootLoader& boot = *unit.BootLoader();
  boot.SetFault(settings.bootFault);
  // Status bytes and ID code are set only when given, so otherwise the boot loader keeps its own.
  if (settings.bootStatusGiven) boot.SetStatusBytes(settings.bootStatus);
  if (settings.idCodeGiven) boot.SetIdCode(settings.idCode);
  // The display controller and the video boards take their loaders; the LW82R board
  // starts erased, so every sector differs.
  unit.AddModule(CSimModule::kLcd, lcd);
  unit.AddModule(CSimModule::kLw82, std::make_shared<CSimLw82Board>());
  unit.AddModule(CSimModule::kLw82r, std::make_shared<CSimLw82rBoard>());
}

// Writes one module's flash as it is now; says on standard error when it cannot.
void WriteFlash(const std::string& path, const CSimFlash& flash) {
  // The flash is copied out whole first. A failing fopen, fwrite or fclose all report through
  // errno, and the || chain stops at the first failure.
  const std::string bytes = flash.Bytes();
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      fclose(file) != 0) {
    fprintf(stderr, "unitsim: cannot write %s: %s\n", path.c_str(), strerror(errno));
  }
}

// The store as it is now, one KEY=VALUE line each; says on standard error when it cannot.
void WriteSettings(const std::string& path, const CSimTextProtocol& text) {
  std::string lines;
  // Lines come out in the order that Values() iterates.
  for (const auto& [key, value] : text.Values()) lines += key + "=" + value + "\n";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || fwrite(lines.data(), 1, lines.size(), file) != lines.size() ||
      fclose(file) != 0) {
    fprintf(stderr, "unitsim: cannot write %s: %s\n", path.c_str(), strerror(errno));
  }
}

// "!power normal|recovery|boot-loader"; false when line is no such command.
bool PowerCommand(CSimUnit& unit, const std::string& line) {
  // Only exact lines count, so trailing spaces or another case fall through to the prefix check
  // below.
  static const std::pair<const char*, CSimPowerMode> kModes[] = {
      {"!power normal", CSimPowerMode::kNormal},
      {"!power recovery", CSimPowerMode::kRecovery},
      {"!power boot-loader", CSimPowerMode::kBootLoader},
  };
  for (const auto& [command, mode] : kModes) {
    if (line == command) {
      unit.PowerCycle(mode);
      return true;
    }
  }
  // A prefix test. Any other line starting "!power", even "!powerful", is taken with a usage
  // message and never reaches the loader.
  if (line.rfind("!power", 0) == 0) {
    fprintf(stderr, "unitsim: !power takes normal, recovery or boot-loader\n");
    return true;
  }
  return false;
}

// Plugs the pulled adapter in again and prints the new path, as at the start.
void Replug(CSimUnit& unit) {
  // An empty path means nothing was replugged, and the unit stays as it was.
  const std::string path = unit.Replug();
  if (path.empty()) {
    fprintf(stderr, "unitsim: the adapter is not pulled, or no new line could be opened\n");
    return;
  }
  // Flushed so that a program reading standard output through a pipe sees the new path at once, as
  // it saw the first.
  printf("%s\n", path.c_str());
  fflush(stdout);
}

// "!unplug" and "!replug"; false when line is no such command.
bool AdapterCommand(CSimUnit& unit, const std::string& line) {
  if (line == "!unplug") {
    unit.Unplug();
  } else if (line == "!replug") {
    Replug(unit);
  } else {
    return false;
  }
  return true;
}

// Forwards standard input line by line; false at its end.
bool ForwardInput(CSimUnit& unit, std::string& pending) {
  // Called only after poll reports standard input readable, so the read does not block.
  char buffer[kStdinBufferBytes];
  const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
  // 0 is the end of input and a negative count a read error; both end serving.
  if (count <= 0) return false;
  pending.append(buffer, static_cast<size_t>(count));
  size_t end;
  while ((end = pending.find('\n')) != std::string::npos) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    // Drops a CR so that lines typed with CRLF endings match the commands and are framed without
    // it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty lines are dropped. Commands are consumed here, the power commands first, and never
    // sent.
    if (line.empty() || PowerCommand(unit, line) || AdapterCommand(unit, line)) continue;
    // The line is framed as the unit would frame it and logged as sent at the slave's current
    // baud, so the transcript shows it like the unit's own output.
    unit.Send(CSimTextProtocol::Frame(line));
    unit.Transcript().Add(CSimEventKind::kSentLine, line, unit.SlaveBaud());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const int status = ParseArguments(argc, argv, settings);
  // -1 stands for --help: exit 0 without opening a terminal.
  if (status != 0) return status < 0 ? 0 : status;

  // The pipes exist before the handlers are installed, so OnSignal never writes to -1.
  if (pipe(g_signalPipe) != 0 || pipe(g_unplugPipe) != 0) {
    perror("unitsim: pipe");
    return 1;
  }
  // SA_RESTART is not set, so a signal can make poll fail; the loop retries and then finds the
  // byte in the pipe.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  CSimFaultPlan faults;  // outlives the unit, whose thread calls it
  CSimUnit unit(settings.identity);
  if (!unit.IsOk()) {
    fprintf(stderr, "unitsim: cannot open a pseudo-terminal: %s\n", unit.Error().c_str());
    return 1;
  }
  faults.Attach(unit);
  for (const CSimFault& fault : settings.faults) faults.Add(fault);
  // The listener runs on the unit's service thread and hands work to the main loop only through
  // the pipes. A hang-up ends serving just as a signal does, and an unplug wakes the loop to
  // schedule a replug.
  unit.Transcript().SetListener([quiet = settings.quiet, &faults](const CSimEvent& event) {
    faults.OnEvent(event);
    if (!quiet) LogEvent(event);
    if (event.kind == CSimEventKind::kHangUp) OnSignal(0);
    if (event.kind == CSimEventKind::kUnplug) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t ignored = write(g_unplugPipe[1], &byte, 1);
    }
  });
  // Kept here, not only in the unit, so its flash can be written at the end.
  const auto lcd = std::make_shared<CSimLcdController>();
  Configure(unit, settings, lcd);
  unit.AddModule(CSimModule::kDsp, std::make_shared<CSimDsp>());
  unit.AddModule(CSimModule::kDq34, std::make_shared<CSimDq34>());
  // The video modules answer behind their module loaders whichever one the loader sends.
  const auto zp61 = std::make_shared<CSimZp61Module>();
  unit.AddModule(CSimModule::kZp61, zp61);
  unit.AddModule(CSimModule::kVideoMcu, std::make_shared<CSimVideoMcu>());
  unit.AddModule(CSimModule::kVideoVxp, std::make_shared<CSimVxp>());
  auto card = std::make_shared<CSimLumoraCard>(settings.identity.model);
  card->SetScript(settings.lumoraCard);
  unit.AddModule(CSimModule::kLumora, card);
  // The power cycle comes after every module has been added, so the unit starts in the boot loader
  // with all of them present.
  if (settings.bootLoader) unit.PowerCycle(CSimPowerMode::kBootLoader);

  // The first line of standard output is the slave path. The flush is needed because standard
  // output is buffered when it is not a terminal.
  printf("%s\n", unit.SlavePath().c_str());
  fflush(stdout);

  std::string pending;
  // With --ignore-stdin the descriptor is -1, which poll skips, so only a signal or a hang-up ends
  // serving.
  pollfd fds[3] = {{g_signalPipe[0], POLLIN, 0},
                   {settings.ignoreStdin ? -1 : STDIN_FILENO, POLLIN, 0},
                   {g_unplugPipe[0], POLLIN, 0}};
  using Clock = std::chrono::steady_clock;
  bool replugDue = false;
  Clock::time_point replugAt;
  for (;;) {
    // -1 waits without a time limit and is used when no replug is due.
    int waitMs = -1;
    if (replugDue) {
      // Rounding up keeps poll from waking just before the deadline: 2.3 ms left waits 3. A
      // deadline already past gives 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(replugAt - Clock::now());
      waitMs = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const int ready = poll(fds, 3, waitMs);
    // A poll broken by a signal returns -1; the signal's byte is still in the pipe, so the next
    // poll ends the loop.
    if (ready < 0) continue;
    // A timeout can only come with a replug due, since otherwise the wait is unlimited.
    if (ready == 0 && replugDue) {
      replugDue = false;
      Replug(unit);
      continue;
    }
    // Checked before the other descriptors, so a signal or hang-up wins even when input is also
    // waiting. Any event on the pipe counts.
    if (fds[0].revents) break;
    if (fds[2].revents) {
      char drain[16];
      // Up to 16 bytes are drained at once, so several quick unplugs wake the loop only once.
      [[maybe_unused]] const ssize_t ignored = read(g_unplugPipe[0], drain, sizeof drain);
      // A new unplug restarts the delay. With --replug-after 0 only "!replug" plugs the adapter in
      // again.
      if (settings.replugAfter > 0) {
        replugDue = true;
        replugAt = Clock::now() + std::chrono::milliseconds(settings.replugAfter);
      }
    }
    // A closed standard input also sets revents; the read then returns 0 and serving ends.
    if (fds[1].revents && !ForwardInput(unit, pending)) break;
  }
  // Flash is written only after serving stops, so the files hold the final state: main.bin,
  // lcd.bin and zp61-0.bin to zp61-2.bin.
  if (!settings.flashDir.empty()) {
    WriteFlash(settings.flashDir + "/main.bin", unit.MainFirmware().Flash());
    WriteFlash(settings.flashDir + "/lcd.bin", lcd->Flash());
    for (int section = 0; section < CSimZp61Module::kSectionCount; ++section) {
      WriteFlash(settings.flashDir + "/zp61-" + std::to_string(section) + ".bin",
                 zp61->Flash(section));
    }
  }
  if (!settings.settingsOut.empty()) WriteSettings(settings.settingsOut, unit.Text());
  // Status 3 tells a session ended by a hang-up from one ended by a signal or the end of input,
  // which give 0.
  return unit.IsHungUp() ? 3 : 0;
}
