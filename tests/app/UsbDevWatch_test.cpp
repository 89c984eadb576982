// The UI-thread side of the device manager: notices on the detector's
// descriptor reach the device-change handler from the event loop.

#include "app/UsbDevWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "FakeUsbDevDetect.h"

TEST(UsbDevWatch, NoticesReachTheHandlerOnTheUiThread) {
  auto detect = std::make_unique<FakeUsbDevDetect>();
  FakeUsbDevDetect* d = detect.get();
  UsbDevMng mng(std::move(detect));
  std::vector<std::pair<uint32_t, std::string>> seen;
  UsbDevWatch watch(mng, [&](uint32_t event, const UsbDevBroadcast* b) {
    seen.emplace_back(event, b->device.node);
    return 0L;
  });
  ASSERT_TRUE(watch.RegisterNotification());
  ASSERT_TRUE(watch.RegisterNotification());  // once is enough
  d->Plug("/dev/ttyACM3");
  d->Unplug("/dev/ttyACM3");
  QElapsedTimer t;
  t.start();
  while (seen.size() < 2 && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(devchange::kArrival, std::string("/dev/ttyACM3")));
  EXPECT_EQ(seen[1], std::make_pair(devchange::kRemoveComplete, std::string("/dev/ttyACM3")));
}
