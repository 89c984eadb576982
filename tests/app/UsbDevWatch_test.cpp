// The UI-thread side of the device manager: notices on the detector's
// descriptor reach the device-change handler from the event loop.

#include "app/UsbDevWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace {

// A detector whose descriptor is a pipe; each byte written is one notice.
class PipeDetect : public UsbDevDetect {
 public:
  PipeDetect() { ok = ::pipe(fds) == 0; }
  ~PipeDetect() override {
    if (ok) ::close(fds[0]), ::close(fds[1]);
  }
  bool RegisterNotification() override { return ok; }
  int NotificationFd() const override { return fds[0]; }
  int ReadNotifications(std::vector<std::pair<uint32_t, UsbDevBroadcast>>* out) override {
    char c;
    if (::read(fds[0], &c, 1) != 1) return 0;
    UsbDevBroadcast b;
    b.device = {std::string("/dev/ttyACM") + c, kUsbDevVendorId, kUsbDevProductId};
    out->emplace_back(c == 'r' ? devchange::kRemoveComplete : devchange::kArrival, b);
    return 1;
  }
  bool ListDevices(std::vector<UsbDevInfo>*) override { return true; }
  int fds[2] = {-1, -1};
  bool ok = false;
};

}  // namespace

TEST(UsbDevWatch, NoticesReachTheHandlerOnTheUiThread) {
  auto detect = std::make_unique<PipeDetect>();
  PipeDetect* d = detect.get();
  ASSERT_TRUE(d->ok);
  UsbDevMng mng(std::move(detect));
  std::vector<std::pair<uint32_t, std::string>> seen;
  UsbDevWatch watch(mng, [&](uint32_t event, const UsbDevBroadcast* b) {
    seen.emplace_back(event, b->device.node);
    return 0L;
  });
  ASSERT_TRUE(watch.RegisterNotification());
  ASSERT_TRUE(watch.RegisterNotification());  // once is enough
  ASSERT_EQ(::write(d->fds[1], "3r", 2), 2);
  QElapsedTimer t;
  t.start();
  while (seen.size() < 2 && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(devchange::kArrival, std::string("/dev/ttyACM3")));
  EXPECT_EQ(seen[1], std::make_pair(devchange::kRemoveComplete, std::string("/dev/ttyACMr")));
}
