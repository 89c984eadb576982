// The real udev path of the device manager, on a udev test bed (umockdev): a
// 0483:5740 serial device present before start-up is found by the
// enumeration; one that arrives later reaches UsbDevWatch through the udev
// monitor and is opened by UsbDevMng, which drops it again when udev reports
// its removal. Each device's serial port is a pseudo-terminal the test bed
// makes, with the device simulator on its far end. The program runs under
// umockdev's preload library (its test launcher), which points libudev and
// the /dev and /sys paths at the test bed.

#include <gtest/gtest.h>
#include <termios.h>
#include <umockdev.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UsbDevSim.h"
#include "app/UsbDevWatch.h"
#include "platform/MessageBox.h"
#include "platform/SerialPortTable.h"
#include "tests/support/TestEnv.h"

namespace {

bool Preloaded() {
  const char* p = std::getenv("LD_PRELOAD");
  return p && std::strstr(p, "libumockdev-preload");
}

// Runs the event loop until cond holds or the time is up.
bool SpinUntil(const std::function<bool()>& cond, int timeoutMs = 8000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The test bed answers every ioctl on its device nodes itself, so that the
// serial port's termios and TIOCEXCL calls fail unless a handler says
// otherwise; this one runs each on the pseudo-terminal behind the node.
gboolean PassIoctlThrough(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
  gint error = 0;
  const gint result = umockdev_ioctl_client_execute(client, &error, nullptr);
  umockdev_ioctl_client_complete(client, result, result < 0 ? error : 0);
  return TRUE;
}

class TestBed {
 public:
  TestBed() : m_bed(umockdev_testbed_new()), m_ioctl(umockdev_ioctl_base_new()) {
    g_signal_connect(m_ioctl, "handle-ioctl", G_CALLBACK(PassIoctlThrough), nullptr);
  }
  ~TestBed() {
    g_object_unref(m_bed);
    g_object_unref(m_ioctl);
  }
  TestBed(const TestBed&) = delete;
  TestBed& operator=(const TestBed&) = delete;

  // A USB device (vendor:product) with one interface whose tty is /dev/<tty>,
  // as the kernel's cdc_acm driver shows it; the tty's sysfs path.
  std::string AddSerial(const std::string& usb, const std::string& tty, const char* vendor, const char* product) {
    const std::string dev = "/devices/pci0000:00/usb1/" + usb;
    const std::string path = dev + "/" + usb + ":1.0/tty/" + tty;
    const std::string text = "P: " + path + "\nN: " + tty + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + tty +
                             "\n\nP: " + dev + "/" + usb + ":1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\nP: " +
                             dev + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" + vendor +
                             "\nA: idProduct=" + product + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_bed, text.c_str(), &error)) {
      ADD_FAILURE() << (error ? error->message : "umockdev_testbed_add_from_string");
      if (error) g_error_free(error);
      return {};
    }
    return "/sys" + path;
  }
  // The far end of the device's pseudo-terminal, in raw mode (owned by the
  // bed); the node's ioctls go through to the pseudo-terminal from now on.
  int FarEnd(const std::string& node) {
    if (!umockdev_testbed_attach_ioctl(m_bed, node.c_str(), m_ioctl, nullptr)) return -1;
    const int fd = umockdev_testbed_get_dev_fd(m_bed, node.c_str());
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
  }
  void Event(const std::string& sysPath, const char* action) {
    umockdev_testbed_uevent(m_bed, sysPath.c_str(), action);
  }
  void Remove(const std::string& sysPath) { umockdev_testbed_remove_device(m_bed, sysPath.c_str()); }

 private:
  UMockdevTestbed* m_bed;
  UMockdevIoctlBase* m_ioctl;
};

struct Removals {
  std::vector<std::string> names;
  static void OnRemoved(void* user, const std::string& name) { static_cast<Removals*>(user)->names.push_back(name); }
};

}  // namespace

TEST(UdevPath, StartUpArrivalAndRemovalOfARealUdevDevice) {
  QV_REQUIRE_PEER(Preloaded(), "umockdev's preload library (run under umockdev-wrapper)");
  RecordingMessageBoxHandler boxes;
  TestBed bed;
  // Present before start: one of ours and another vendor's adapter.
  const std::string first = bed.AddSerial("1-1", "ttyACM0", "0483", "5740");
  const std::string stranger = bed.AddSerial("1-2", "ttyUSB0", "1a86", "7523");
  ASSERT_FALSE(first.empty() || stranger.empty());
  devsim::Simulator firstSim({}), strangerSim({});
  ASSERT_TRUE(firstSim.Start(bed.FarEnd("/dev/ttyACM0")));
  ASSERT_TRUE(strangerSim.Start(bed.FarEnd("/dev/ttyUSB0")));

  UsbDevMng mng;  // the udev detector
  mng.openSettleMs = 0;
  Removals removals;
  mng.AddRemoveNotice(2, &removals, &Removals::OnRemoved);
  UsbDevWatch watch(mng);
  ASSERT_TRUE(watch.RegisterNotification());
  mng.OpenAllDevices();
  const int firstPort = SerialPortTable::Global().NumberOf("/dev/ttyACM0");
  ASSERT_GT(firstPort, 0);
  ASSERT_EQ(mng.DeviceCount(), 1u) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
  UsbDev* dev = mng.FindByComNumber(firstPort);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(SpinUntil([&] { return dev->GetState() == UsbStateReady; }));
  EXPECT_EQ(dev->GetDisplayName(), "QV-Scope(" + std::to_string(firstPort) + ")");

  // An arrival of another vendor's adapter opens nothing; one of ours is
  // opened and goes through its handshake.
  const std::string other = bed.AddSerial("1-3", "ttyUSB1", "1a86", "7523");
  bed.Event(other, "add");
  const std::string second = bed.AddSerial("1-4", "ttyACM1", "0483", "5740");
  devsim::Simulator secondSim({});
  ASSERT_TRUE(secondSim.Start(bed.FarEnd("/dev/ttyACM1")));
  bed.Event(second, "add");
  ASSERT_TRUE(SpinUntil([&] { return mng.DeviceCount() == 2; }));
  const int secondPort = SerialPortTable::Global().NumberOf("/dev/ttyACM1");
  UsbDev* arrived = mng.FindByComNumber(secondPort);
  ASSERT_NE(arrived, nullptr);
  ASSERT_TRUE(SpinUntil([&] { return arrived->GetState() == UsbStateReady; }));
  EXPECT_EQ(secondSim.Hellos(), 1);

  // Its removal tells the pane, then the device is closed and unlisted.
  const std::string secondName = arrived->GetDisplayName();
  bed.Event(second, "remove");
  bed.Remove(second);
  ASSERT_TRUE(SpinUntil([&] { return mng.DeviceCount() == 1; }));
  EXPECT_EQ(removals.names, std::vector<std::string>{secondName});
  EXPECT_EQ(mng.FindByComNumber(secondPort), nullptr);
  EXPECT_EQ(mng.FindByComNumber(firstPort), dev);

  EXPECT_EQ(strangerSim.Hellos(), 0);
  EXPECT_EQ(SerialPortTable::Global().NumberOf("/dev/ttyUSB1"), 0);  // never looked at as ours
  EXPECT_TRUE(boxes.Texts().empty());
}
