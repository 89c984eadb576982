// The USB connect handshake and the identity readers on arbitrary device
// bytes. The input is a list of messages, each [flags][length][bytes]; flag
// bit 0 puts the opening frame's echo in front of the message (so the fuzzer
// gets past the first step). Every message goes through the handshake's
// framing rule and its state machine on a device whose link is never
// opened, built fresh for each input without the watch timer's thread and the
// link's 1 MB receive buffer, which would cost far more than the input (no
// time passes within one input, and the link's reassembly never runs).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "acquisition/UsbDev.h"
#include "acquisition/UsbDevDescriptor.h"

namespace {

class FuzzDev : public UsbDev {
 public:
  FuzzDev() : UsbDev(Unlinked{}) {}
  using UsbDev::CutMessage;
  using UsbDev::OnReceive;
};

bool Frame(BasicUsbWave*, const uint8_t* frame, int64_t length) { return length > 0 && frame[0] != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UsbDevDescriptors d;
  ParseFullDescriptor(data, size, &d);
  ParseShortIdentity(data, size, kDefaultUsbVendorName, &d);

  FuzzDev dev;
  dev.Subscribe(0, reinterpret_cast<BasicUsbWave*>(&dev), &Frame);
  dev.Subscribe(2, reinterpret_cast<BasicUsbWave*>(&dev), &Frame);
  dev.Subscribe(4, reinterpret_cast<BasicUsbWave*>(&dev), &Frame);
  dev.SendHello();
  size_t at = 0;
  std::vector<uint8_t> msg;
  while (at + 2 <= size) {
    const uint8_t flags = data[at];
    size_t n = data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    msg.clear();
    if (flags & 1) msg.insert(msg.end(), UsbDev::kOpeningFrame, UsbDev::kOpeningFrame + sizeof UsbDev::kOpeningFrame);
    msg.insert(msg.end(), data + at, data + at + n);
    at += n;
    dev.CutMessage(msg.data(), msg.size());
    dev.OnReceive(COMM_NOTIFY_RECEIVE, msg.data(), static_cast<int64_t>(msg.size()));
  }
  (void)dev.GetDisplayName();
  (void)dev.HasCapability(UsbCapOscillograph);
  return 0;
}
