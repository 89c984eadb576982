#pragma once
// A USB acquisition device's self-description: its identity (verdes) and the
// capability blocks of its oscilloscope (oscillographdes) and recorder
// (recorddes) functions, with the strict readers of the two identity forms
// the devices send. All numbers on the wire are big-endian. Pure code.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/UsbCapabilityFlags.h"

// The text of a fixed-size name field: up to the first NUL or the field's end.
std::string UsbFieldText(const char* field, size_t size);

class verdes {
 public:
  virtual ~verdes() = default;
  uint8_t kind = 0;
  char vendor[16] = {};
  char model[16] = {};
  uint8_t reserved[2] = {};
  uint8_t blockCount = 0;
  uint8_t flags = 0;  // UsbCapabilityFlags

  std::string VendorName() const { return UsbFieldText(vendor, sizeof vendor); }
  std::string ModelName() const { return UsbFieldText(model, sizeof model); }
};

// What the oscilloscope and recorder blocks begin with.
class UsbCapabilityBlock {
 public:
  virtual ~UsbCapabilityBlock() = default;
  uint8_t blockType = 0;
  uint8_t channelCount = 0;
  std::vector<uint8_t> channelIds;
  uint8_t rateCount = 0;
  std::vector<uint32_t> sampleRates;  // Hz, ascending
  uint8_t sampleBits = 0;
  uint8_t isSigned = 0;               // 1 = signed samples
};

class oscillographdes : public UsbCapabilityBlock {
 public:
  uint16_t memoryDepth = 0;           // units of 1024 samples
  int32_t reserved16 = 0;             // not read
  int16_t minInputMv = 0;
  int16_t maxInputMv = 0;
  uint8_t reserved1 = 0;
  uint8_t triggerSources = 0;         // bit 0 CH1, bit 1 CH2
  uint8_t triggerConditions = 0;      // low three bits
  uint16_t reserved2 = 0;
  uint32_t reserved4 = 0;
};

class recorddes : public UsbCapabilityBlock {
 public:
  int32_t reserved16 = 0;             // not read
  int16_t minInputMv = 0;
  int16_t maxInputMv = 0;
  uint32_t maxFrameBytes = 0;         // largest data frame
};

struct UsbDevDescriptors {
  verdes ver;
  oscillographdes osc;
  recorddes rec;
};

// Lengths of the identity forms and of the capability blocks.
constexpr size_t kShortIdentityLength = 32;
constexpr size_t kFullDescriptorMinLength = 37;
constexpr size_t OscillographBlockLength(size_t channels, size_t rates) { return 22 + channels + 4 * rates; }
constexpr size_t RecorderBlockLength(size_t channels, size_t rates) { return 15 + channels + 4 * rates; }

// The small device's model and the vendor name it must carry.
constexpr const char* kSmallDeviceModel = "Ovi-0.1";
constexpr const char* kDefaultUsbVendorName = "tamsordianzi";
// The vendor name the small device's identity must carry: a setting, by
// default kDefaultUsbVendorName. The settings store feeds it with
// SetUsbVendorNameSource (any thread; the source is called on the monitor
// thread, so it must be thread-safe); nullptr restores the default.
std::string ExpectedUsbVendorName();
void SetUsbVendorNameSource(std::function<std::string()> source);
// The maker's name as the settings show it for a vendor field: the maker's
// own devices carry ExpectedUsbVendorName(), shown as kUsbMakerDisplayName;
// any other vendor field is shown as it is.
constexpr const char* kUsbMakerDisplayName = "Tamsor电子";
std::string UsbVendorDisplayName(const std::string& vendorField);

// Reads a full descriptor (at least 37 bytes). False when it is shorter,
// when its block count n makes 36 + n exceed the length, or when an
// announced block is missing or an oscilloscope or recorder block does not
// fit; *out is changed only on success (the capability blocks that were not
// read are left empty).
bool ParseFullDescriptor(const uint8_t* bytes, size_t count, UsbDevDescriptors* out);

// Reads the small device's 32-byte identity: vendor (bytes 0-11) equal to
// expectedVendor and model (bytes 16-22) "Ovi-0.1". On success *out holds the
// identity (block count 1, flags oscilloscope) and an empty oscilloscope
// block that the parameter queries fill.
bool ParseShortIdentity(const uint8_t* bytes, size_t count, const std::string& expectedVendor,
                        UsbDevDescriptors* out);

// True when the device can serve the function: the flag is set and, for the
// oscilloscope and recorder, its block was read with at least one rate.
bool UsbDescriptorsHaveCapability(const UsbDevDescriptors& d, UsbCapabilityFlags flag);
