// The identity readers: full descriptors with their capability blocks, the
// small device's short identity, and every way a descriptor can be short.

#include "acquisition/UsbDevDescriptor.h"

#include <gtest/gtest.h>

#include "UsbDevSim.h"

using devsim::BuildFullDescriptor;
using devsim::BuildRecorderBlock;
using devsim::BuildScopeBlock;
using devsim::BuildShortIdentity;

namespace {

// An oscilloscope block with two channel ids and three rates, the counts later given to
// OscillographBlockLength(2, 3); depth 0x0102 has two different bytes, so reading it in the wrong
// byte order gives a different value.
devsim::ScopeBlock Scope() {
  devsim::ScopeBlock b;
  b.ids = {1, 2};
  b.rates = {1000, 250000, 50000000};
  b.bits = 8;
  b.isSigned = 1;
  b.depth = 0x0102;
  b.minMv = -12000;
  b.maxMv = 12000;
  b.triggerSources = 2;
  b.triggerConditions = 5;
  return b;
}

// A recorder block with one channel id and two rates, matching RecorderBlockLength(1, 2);
// maxFrameBytes 0x01020304 has four different bytes, so a byte-order mistake shows.
devsim::RecorderBlock Recorder() {
  devsim::RecorderBlock b;
  b.ids = {1};
  b.rates = {10, 100000};
  b.bits = 12;
  b.isSigned = 0;
  b.minMv = -512;
  b.maxMv = 511;
  b.maxFrameBytes = 0x01020304;
  return b;
}

bool Parse(const std::vector<uint8_t>& v, UsbDevDescriptors* d) { return ParseFullDescriptor(v.data(), v.size(), d); }

}  // namespace

TEST(UsbDevDescriptor, FullDescriptorFillsBothCapabilitiesInEitherOrder) {
  // The same checks run with the scope block first and then with the recorder block first, so each
  // block must be filled by its type and not by its place.
  for (bool recorderFirst : {false, true}) {
    SCOPED_TRACE(recorderFirst);
    std::vector<std::vector<uint8_t>> blocks = {BuildScopeBlock(Scope()), BuildRecorderBlock(Recorder())};
    if (recorderFirst) std::swap(blocks[0], blocks[1]);
    auto v = BuildFullDescriptor("Maker", "QV-Scope", 6, blocks);
    // The built message is exactly 37 bytes plus the two block lengths, for 2 channels and 3 rates
    // and for 1 channel and 2 rates.
    ASSERT_EQ(v.size(), 37 + OscillographBlockLength(2, 3) + RecorderBlockLength(1, 2));
    UsbDevDescriptors d;
    ASSERT_TRUE(Parse(v, &d));
    EXPECT_EQ(d.ver.kind, 1);
    EXPECT_EQ(d.ver.VendorName(), "Maker");
    EXPECT_EQ(d.ver.ModelName(), "QV-Scope");
    EXPECT_EQ(d.ver.blockCount, 2);
    EXPECT_EQ(d.ver.flags, 6);
    EXPECT_EQ(d.osc.blockType, 2);
    EXPECT_EQ(d.osc.channelIds, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(d.osc.sampleRates, (std::vector<uint32_t>{1000, 250000, 50000000}));
    EXPECT_EQ(d.osc.rateCount, 3);
    EXPECT_EQ(d.osc.sampleBits, 8);
    EXPECT_EQ(d.osc.isSigned, 1);
    EXPECT_EQ(d.osc.memoryDepth, 0x0102);
    EXPECT_EQ(d.osc.minInputMv, -12000);
    EXPECT_EQ(d.osc.maxInputMv, 12000);
    EXPECT_EQ(d.osc.triggerSources, 2);
    EXPECT_EQ(d.osc.triggerConditions, 5);
    EXPECT_EQ(d.rec.blockType, 4);
    EXPECT_EQ(d.rec.channelIds, (std::vector<uint8_t>{1}));
    EXPECT_EQ(d.rec.sampleRates, (std::vector<uint32_t>{10, 100000}));
    EXPECT_EQ(d.rec.sampleBits, 12);
    EXPECT_EQ(d.rec.minInputMv, -512);
    EXPECT_EQ(d.rec.maxInputMv, 511);
    EXPECT_EQ(d.rec.maxFrameBytes, 0x01020304u);
    // Flags 6 set the oscilloscope and recorder capabilities; the generator one, which the next
    // test sets through flags 3, is absent.
    EXPECT_TRUE(UsbDescriptorsHaveCapability(d, UsbCapOscillograph));
    EXPECT_TRUE(UsbDescriptorsHaveCapability(d, UsbCapRecorder));
    EXPECT_FALSE(UsbDescriptorsHaveCapability(d, UsbCapGenerator));
  }
}

TEST(UsbDevDescriptor, ABlockOfAnotherTypeEndsTheWalkAndTheDeviceIsAccepted) {
  // flags 3 (generator, oscilloscope), first block type 1: nothing is read.
  std::vector<uint8_t> gen = {1, 0, 0, 0};
  // The four-byte block of type 1 comes first, so the walk stops before the scope block behind it.
  auto v = BuildFullDescriptor("Maker", "Gen", 3, {gen, BuildScopeBlock(Scope())});
  UsbDevDescriptors d;
  ASSERT_TRUE(Parse(v, &d));
  EXPECT_EQ(d.ver.flags, 3);
  EXPECT_TRUE(d.osc.sampleRates.empty());
  EXPECT_TRUE(UsbDescriptorsHaveCapability(d, UsbCapGenerator));
  // The oscilloscope is announced but its block was never read: not offered.
  EXPECT_FALSE(UsbDescriptorsHaveCapability(d, UsbCapOscillograph));
  // A block type whose flag is not set is not read either.
  auto w = BuildFullDescriptor("Maker", "X", 2, {BuildRecorderBlock(Recorder())});
  // Flags 2 announce only the oscilloscope, so the recorder block is not read and its rates stay
  // empty.
  ASSERT_TRUE(Parse(w, &d));
  EXPECT_TRUE(d.rec.sampleRates.empty());
}

// Every prefix shorter than the full message, down to zero bytes, must be refused.
TEST(UsbDevDescriptor, EveryShortenedDescriptorFailsAndLeavesTheOldOneAlone) {
  auto v = BuildFullDescriptor("Maker", "QV-Scope", 6, {BuildScopeBlock(Scope()), BuildRecorderBlock(Recorder())});
  UsbDevDescriptors kept;
  ASSERT_TRUE(Parse(v, &kept));
  for (size_t n = 0; n < v.size(); ++n) {
    // Each try starts from a copy of a good parse, so a parser that wrote part of its result
    // before failing would change the rates compared next.
    UsbDevDescriptors d = kept;
    EXPECT_FALSE(ParseFullDescriptor(v.data(), n, &d)) << n;
    EXPECT_EQ(d.osc.sampleRates, kept.osc.sampleRates) << n;
  }
  // Huge channel and rate counts with a short message.
  for (uint8_t c : {uint8_t(255), uint8_t(2)}) {
    // A type 2 block with channel count c, ids 1 and 2, rate count 255, then four bytes; with c =
    // 255 the ids run past the message, with c = 2 the 255 rates do.
    std::vector<uint8_t> block = {2, c, 1, 2, 255, 0, 0, 0, 1};
    auto w = BuildFullDescriptor("M", "Big", 2, {block});
    UsbDevDescriptors d;
    EXPECT_FALSE(Parse(w, &d)) << int(c);
  }
}

TEST(UsbDevDescriptor, BlockCountByteMayNotReachPastTheMessage) {
  auto v = BuildFullDescriptor("M", "Model", 2, {BuildScopeBlock(Scope())});
  UsbDevDescriptors d;
  // The count byte at offset 35 may equal the number of bytes after it (size − 36) but not one
  // more (size − 35); with a size of 100, 64 passes and 65 fails.
  v[35] = static_cast<uint8_t>(v.size() - 36);
  EXPECT_TRUE(Parse(v, &d));
  v[35] = static_cast<uint8_t>(v.size() - 35);
  EXPECT_FALSE(Parse(v, &d));
  std::vector<uint8_t> min36(36, 0);
  EXPECT_FALSE(Parse(min36, &d));
}

TEST(UsbDevDescriptor, ModelOfSixteenCharactersHasNoTerminator) {
  // Sixteen characters fill each name field and leave no terminator, so both names must be cut at
  // the field width.
  auto v = BuildFullDescriptor("0123456789ABCDEF", "ABCDEFGHIJKLMNOP", 2, {BuildScopeBlock(Scope())});
  UsbDevDescriptors d;
  ASSERT_TRUE(Parse(v, &d));
  EXPECT_EQ(d.ver.ModelName(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(d.ver.VendorName(), "0123456789ABCDEF");
}

TEST(UsbDevDescriptor, ShortIdentityComparesVendorAndModelExactly) {
  // A short identity carries only vendor and model; parsing fills in one block and the
  // oscilloscope flag by itself.
  const std::string vendor = kDefaultUsbVendorName;
  UsbDevDescriptors d;
  auto good = BuildShortIdentity(vendor, "Ovi-0.1");
  ASSERT_TRUE(ParseShortIdentity(good.data(), good.size(), vendor, &d));
  EXPECT_EQ(d.ver.ModelName(), "Ovi-0.1");
  EXPECT_EQ(d.ver.VendorName(), vendor);
  EXPECT_EQ(d.ver.blockCount, 1);
  EXPECT_EQ(d.ver.flags, UsbCapOscillograph);

  // Padding after the vendor's 12 bytes and after the model's 7 is not text.
  auto padded = BuildShortIdentity(vendor, "Ovi-0.1", 'x');
  // Byte 12 comes right after the 12-byte vendor and byte 23 right after the 7-byte model that
  // starts at 16, so neither change reaches the names.
  padded[12] = 'Z';
  padded[23] = 'Q';
  ASSERT_TRUE(ParseShortIdentity(padded.data(), padded.size(), vendor, &d));
  EXPECT_EQ(d.ver.ModelName(), "Ovi-0.1");
  EXPECT_EQ(d.ver.VendorName(), vendor);

  for (size_t i = 0; i < 7; ++i) {
    auto bad = good;
    // XOR 0x20 changes each model byte, for letters its case, so the model must match byte for
    // byte.
    bad[16 + i] ^= 0x20;
    EXPECT_FALSE(ParseShortIdentity(bad.data(), bad.size(), vendor, &d)) << i;
  }
  for (size_t i = 0; i < 12; ++i) {
    auto bad = good;
    // The lowest bit of each of the 12 vendor bytes is flipped in turn, and each change refuses
    // the identity.
    bad[i] ^= 0x01;
    EXPECT_FALSE(ParseShortIdentity(bad.data(), bad.size(), vendor, &d)) << i;
  }
  auto shortModel = BuildShortIdentity(vendor, "Ovi-0.");
  EXPECT_FALSE(ParseShortIdentity(shortModel.data(), shortModel.size(), vendor, &d));
  EXPECT_FALSE(ParseShortIdentity(good.data(), 31, vendor, &d));
}

TEST(UsbDevDescriptor, ExpectedVendorNameIsASetting) {
  // The expected vendor comes from a replaceable source; passing nullptr brings back the default
  // and leaves the global setting as the test found it.
  EXPECT_EQ(ExpectedUsbVendorName(), kDefaultUsbVendorName);
  SetUsbVendorNameSource([] { return std::string("othermaker12"); });
  EXPECT_EQ(ExpectedUsbVendorName(), "othermaker12");
  SetUsbVendorNameSource(nullptr);
  EXPECT_EQ(ExpectedUsbVendorName(), kDefaultUsbVendorName);
}
