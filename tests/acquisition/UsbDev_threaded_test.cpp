// The connect handshake against the device simulator: both device kinds,
// every refusal path, the retry limits, the watch timer, subscriptions and
// frame dispatch.

#include "acquisition/UsbDev.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "TestEnv.h"
#include "LogCapture.h"
#include "UsbDevHarness.h"

// Passed to posix_spawn so that the simulator runs with this process's environment.
extern char** environ;

namespace {

// A UsbDev opened by the pseudo-terminal's port number, with the simulator on the master side;
// every state the device reports lands in events.
struct Rig {
  explicit Rig(devsim::Config c) : sim(std::move(c)) {
    dev = std::make_unique<UsbDev>(&events, &DevEvents::Callback);
    dev->param.port = pty.number;
    dev->param.frameGap = kTestFrameGapMs;
    dev->SetWatchInterval(kTestWatchMs);
  }
  // The simulator must be serving and the link must be open before RestartHandshake starts the
  // handshake; if any step fails, false is returned and the handshake never starts.
  bool Start() {
    if (!pty.ok() || !sim.Start(pty.master) || !dev->Open()) return false;
    dev->RestartHandshake();
    return true;
  }
  // True once the state appears anywhere in the recorded events, not only as the last one.
  bool WaitEvent(int state, int ms = 8000) {
    return WaitFor(
        [&] {
          for (int s : events.Get())
            if (s == state) return true;
          return false;
        },
        ms);
  }
  PtyPair pty;
  devsim::Simulator sim;
  DevEvents events;
  std::unique_ptr<UsbDev> dev;
};

// Rate 0x01020304 and depth 0x0506 have all-different bytes, so a byte-order slip in the parameter
// replies shows.
devsim::Config Small() {
  devsim::Config c;
  c.small = true;
  c.channels = 2;
  c.bits = 8;
  c.isSigned = 1;
  c.rate = 0x01020304;
  c.depth = 0x0506;
  return c;
}

struct Counter {
  std::atomic<int> calls{0};
  std::atomic<int> lastLength{0};
  // The source pointer is the Counter itself, posing as a BasicUsbWave, so it is turned back here;
  // the callback always returns true.
  static bool Callback(BasicUsbWave* source, const uint8_t*, int64_t length) {
    auto* self = reinterpret_cast<Counter*>(source);
    ++self->calls;
    self->lastLength = static_cast<int>(length);
    return true;
  }
  BasicUsbWave* AsSource() { return reinterpret_cast<BasicUsbWave*>(this); }
};

// A device handed its messages directly, as the fuzz target hands them:
// built by the public constructor or unlinked.
class FedDev : public UsbDev {
 public:
  struct Linked {};
  // Linked selects the public constructor, which starts the watch timer's thread; the other
  // constructor takes Unlinked and starts none, as the thread count below checks.
  FedDev(Linked, DevEvents* events) : UsbDev(events, &DevEvents::Callback), m_events(events) { SubscribeAll(); }
  explicit FedDev(DevEvents* events) : UsbDev(Unlinked{}, events, &DevEvents::Callback), m_events(events) {
    SubscribeAll();
  }
  // Cuts and takes one message; what the device then shows, as text.
  std::string Take(const std::vector<uint8_t>& m) {
    // The cut is taken only for the report; the whole message then goes to OnReceive as a receive
    // notice, as if it had been read from the link.
    const UsbMessageCut cut = CutMessage(m.data(), m.size());
    OnReceive(COMM_NOTIFY_RECEIVE, m.data(), static_cast<int64_t>(m.size()));
    const UsbDevDescriptors d = GetDescriptors();
    std::ostringstream s;
    // Every observable value goes into one string, so that two devices can be compared with a
    // single equality.
    s << "cut " << cut.kind << "/" << cut.length << " state " << GetState() << " params " << GetParamState()
      << " failures " << FailureCount() << " flags " << int{GetCapabilityFlags()} << " small " << IsSmallDevice()
      << " name " << GetDisplayName() << " channels " << int{d.osc.channelCount} << " rates "
      << d.osc.sampleRates.size() << " depth " << d.osc.memoryDepth << " frames " << frames.calls << " events";
    for (int e : m_events->Get()) s << " " << e;
    return s.str();
  }
  Counter frames;

 private:
  DevEvents* m_events;
  // One Counter takes all three frame ids, so frames.calls counts every dispatched frame.
  void SubscribeAll() {
    for (uint8_t id : {UsbIdSmallDevice, UsbIdOscillograph, UsbIdRecorder})
      Subscribe(id, frames.AsSource(), &Counter::Callback);
  }
};

}  // namespace

TEST(UsbDev, FullDeviceBecomesReadyInEveryAcceptedReplyForm) {
  struct Case {
    devsim::Echo echo;
    size_t answer;
  } cases[] = {{devsim::Echo::Plain, 5}, {devsim::Echo::At64Of96, 32}, {devsim::Echo::At192Of224, 224}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    devsim::Config c;
    c.echo = k.echo;
    c.answerLength = k.answer;
    c.model = "ABCDEFGHIJKLMNOP";  // 16 characters, no terminator
    // The full device's vendor is not checked, so any text passes.
    c.vendor = "not compared";
    Rig r(c);
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.WaitEvent(UsbStateReady));
    EXPECT_EQ(r.dev->GetState(), UsbStateReady);
    EXPECT_FALSE(r.dev->IsSmallDevice());
    EXPECT_EQ(r.dev->FailureCount(), 0);
    EXPECT_EQ(r.sim.GoodConfirmations(), 1);  // kept challenge + answer as the device expects
    EXPECT_EQ(r.sim.Acknowledgements(), 1);
    EXPECT_EQ(r.dev->GetCapabilityFlags(), 6);
    EXPECT_TRUE(r.dev->HasCapability(UsbCapOscillograph));
    EXPECT_TRUE(r.dev->HasCapability(UsbCapRecorder));
    UsbDevDescriptors d = r.dev->GetDescriptors();
    EXPECT_EQ(d.osc.sampleRates, c.scope.rates);
    EXPECT_EQ(d.rec.maxFrameBytes, c.recorder.maxFrameBytes);
    EXPECT_EQ(r.dev->GetDisplayName(), "ABCDEFGHIJKLMNOP(" + std::to_string(r.pty.number) + ")");
    // Ready is the only event, so no failure was reported on the way.
    EXPECT_EQ(r.events.Get(), std::vector<int>{UsbStateReady});
  }
}

TEST(UsbDev, SmallDeviceAnswersItsParameterQueries) {
  LogCapture log("usb");
  Rig r(Small());
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(r.WaitEvent(UsbStateReady));
  // The usb log follows the handshake step by step.
  const std::string port = "usb: COM" + std::to_string(r.pty.number) + ": ";
  // The usb log lists each handshake step in order, and each line starts with the port name.
  EXPECT_EQ(LogCapture::Lines(),
            (std::vector<std::string>{port + "handshake: opening frame sent",
                                      port + "handshake: echo accepted (10 bytes); challenge sent",
                                      port + "handshake: answer taken (5 bytes); confirmation sent",
                                      port + "handshake: identity accepted (32 bytes); acknowledgement sent",
                                      port + "ready: small device \"Ovi-0.1\", capabilities 2"}));
  // Ready comes before the parameters are known, so this waits again until all five queries are
  // answered.
  ASSERT_TRUE(WaitFor([&] { return r.dev->GetParamState() == UsbParamAllKnown; }));
  EXPECT_TRUE(r.dev->IsSmallDevice());
  EXPECT_EQ(r.sim.Queries(), 5);
  UsbDevDescriptors d = r.dev->GetDescriptors();
  EXPECT_EQ(d.ver.flags, UsbCapOscillograph);
  EXPECT_EQ(d.ver.blockCount, 1);
  EXPECT_EQ(d.osc.channelCount, 2);
  EXPECT_EQ(d.osc.sampleBits, 8);
  EXPECT_EQ(d.osc.isSigned, 1);
  EXPECT_EQ(d.osc.sampleRates, std::vector<uint32_t>{0x01020304u});
  EXPECT_EQ(d.osc.rateCount, 1);
  EXPECT_EQ(d.osc.memoryDepth, 0x0506);
  // A small device reports a channel count and one rate but no channel ids.
  EXPECT_TRUE(d.osc.channelIds.empty());
  EXPECT_EQ(r.dev->GetDisplayName(), "Ovi-0.1(" + std::to_string(r.pty.number) + ")");
}

TEST(UsbDev, ALostParameterReplyIsAskedForAgain) {
  devsim::Config c = Small();
  // The simulator drops one query reply; the device asks that query again, which gives six
  // queries.
  c.lostQueryReplies = 1;
  Rig r(c);
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(WaitFor([&] { return r.dev->GetParamState() == UsbParamAllKnown; }, 8000));
  EXPECT_EQ(r.sim.Queries(), 6);  // the first one twice
  EXPECT_TRUE(r.dev->HasCapability(UsbCapOscillograph));
  EXPECT_EQ(r.dev->GetDescriptors().osc.channelCount, 2);
}

TEST(UsbDev, EveryRefusalEndsFailedWithNothingMoreSent) {
  struct Case {
    const char* name;
    devsim::Config config;
    const char* logged;  // why, as the usb log says it
  };
  std::vector<Case> cases = {
      {"wrong echo", SimConfig([](devsim::Config& c) { c.echo = devsim::Echo::Wrong; }),
       "handshake: no echo of the opening frame in a reply of 10 bytes"},
      {"echo at 0 of 96", SimConfig([](devsim::Config& c) { c.echo = devsim::Echo::At0Of96; }),
       "handshake: no echo of the opening frame in a reply of 96 bytes"},
      {"silent", SimConfig([](devsim::Config& c) { c.silence = devsim::Silence::Hello; }),
       "handshake: no reply within"},
      {"small wrong vendor", SimConfig([](devsim::Config& c) { c.small = true, c.vendor = "wrongmaker00"; }),
       "identity refused: vendor \"wrongmaker00\", expected \"tamsordianzi\""},
      {"small wrong model", SimConfig([](devsim::Config& c) { c.small = true, c.model = "Ovi-0.2"; }),
       "identity refused: model \"Ovi-0.2\", expected \"Ovi-0.1\""},
      {"descriptor of 36 bytes", SimConfig([](devsim::Config& c) { c.truncateIdentityTo = 36; }),
       "identity refused: descriptor of 36 bytes"},
      {"descriptor cut in a block", SimConfig([](devsim::Config& c) { c.truncateIdentityTo = 60; }),
       "identity refused: descriptor of 60 bytes"},
      {"silent after the challenge", SimConfig([](devsim::Config& c) { c.silence = devsim::Silence::Challenge; }),
       "handshake: no reply within"},
      {"silent after the confirmation", SimConfig([](devsim::Config& c) { c.silence = devsim::Silence::Confirmation; }),
       "handshake: no reply within"},
      {"silent after the acknowledgement", SimConfig([](devsim::Config& c) { c.silence = devsim::Silence::Acknowledge; }),
       "handshake: no reply within"},
  };
  // Catches the usb log of all the rigs at once; the lines are told apart by their port prefix.
  LogCapture log("usb");
  // All cases at once, each on its own pseudo-terminal.
  const int threadsBefore = BaselineThreadCount();
  {
    std::vector<std::unique_ptr<Rig>> rigs;
    for (Case& k : cases) {
      rigs.push_back(std::make_unique<Rig>(k.config));
      // All the rigs run in parallel, so the slow silent cases overlap instead of adding up; this
      // is why each wait below may take up to 15 s.
      ASSERT_TRUE(rigs.back()->Start()) << k.name;
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      Rig& r = *rigs[i];
      const devsim::Config& c = cases[i].config;
      // Refused before any echo was accepted: either an echo that is not plain, or silence at the
      // hello.
      const bool echoFails = c.echo != devsim::Echo::Plain || c.silence == devsim::Silence::Hello;
      ASSERT_TRUE(r.WaitEvent(UsbStateFailed, 15000));
      EXPECT_EQ(r.dev->GetState(), UsbStateFailed);
      // A failed device reports no capabilities.
      EXPECT_EQ(r.dev->GetCapabilityFlags(), 0);
      EXPECT_FALSE(r.dev->HasCapability(UsbCapOscillograph));
      // A failing echo counts to 3; a failure after an accepted echo resets
      // the count, so those give up at the total limit.
      EXPECT_EQ(r.sim.Hellos(), echoFails ? UsbDev::kFailureLimit : UsbDev::kTotalFailureLimit);
      // The log says why, and that the device was given up.
      const std::string port = "COM" + std::to_string(r.dev->param.port) + ": ";
      EXPECT_TRUE(LogCapture::Has(port + cases[i].logged));
      EXPECT_TRUE(LogCapture::Has(port + "handshake: given up after"));
    }
    // Waits past one more watch interval: a retry that was still scheduled would show as another
    // hello or event.
    std::this_thread::sleep_for(std::chrono::milliseconds(kTestWatchMs + 100));
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      const devsim::Config& c = cases[i].config;
      const bool echoFails = c.echo != devsim::Echo::Plain || c.silence == devsim::Silence::Hello;
      // Nothing more once it gave up, and the failure is told once.
      EXPECT_EQ(rigs[i]->sim.Hellos(), echoFails ? UsbDev::kFailureLimit : UsbDev::kTotalFailureLimit);
      EXPECT_EQ(rigs[i]->events.Get(), std::vector<int>{UsbStateFailed});
    }
  }
  // Once the rigs are destroyed, the thread count falls back to the baseline.
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= threadsBefore; }, 2000));
}

TEST(UsbDev, AcceptedEchoResetsTheFailureCount) {
  // Two wrong echoes, then a good one: ready with one handshake to spare.
  devsim::Config c;
  c.echo = devsim::Echo::Wrong;
  // The simulator gives the wrong echo twice and then the right one, so the third hello succeeds
  // and the failure count is back to 0.
  c.faultTimes = 2;
  Rig r(c);
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(r.WaitEvent(UsbStateReady));
  EXPECT_EQ(r.sim.Hellos(), 3);
  EXPECT_EQ(r.dev->FailureCount(), 0);

  // Three failed answers, each after an accepted echo: the limit of 3 is not reached.
  devsim::Config a;
  a.answerLength = 6;
  // Answers of 6 bytes fail three times, each after an accepted echo that reset the count, so
  // kFailureLimit is never reached and the fourth handshake succeeds.
  a.faultTimes = 3;
  Rig s(a);
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(s.WaitEvent(UsbStateReady));
  EXPECT_EQ(s.sim.Hellos(), 4);
}

// An unlinked device starts no thread, and every message, from the first
// handshake through failed ones, a new start and giving up, to the frames of
// a ready device, leaves it as it leaves a device of the public constructor.
TEST(UsbDev, AnUnlinkedDeviceRunsEveryStepAsALinkedOne) {
  using Bytes = std::vector<uint8_t>;
  // The plain echo is the opening frame itself; echo96 puts it at offset 64 of 96 bytes, which is
  // where EchoOffset(96) looks.
  const Bytes echo(UsbDev::kOpeningFrame, UsbDev::kOpeningFrame + sizeof UsbDev::kOpeningFrame);
  Bytes echo96(64, 0x11);
  echo96.insert(echo96.end(), echo.begin(), echo.end());
  echo96.resize(96, 0x22);
  // wrong is 10 bytes long, a length whose echo offset is 0, and does not match the opening frame;
  // badAnswer has six bytes where the full device's answer has five.
  const Bytes wrong(10, 0x51), answer = {1, 2, 3, 4, 5}, badAnswer(6, 1), ack = {0x55};
  const Bytes full = devsim::BuildFullDescriptor(
      "tamsordianzi", "QV-Scope", 6, {devsim::BuildScopeBlock({}), devsim::BuildRecorderBlock({})});
  const Bytes shortId = devsim::BuildShortIdentity("tamsordianzi", "Ovi-0.1");
  // A parameter reply whose last byte carries the value v.
  auto reply = [](uint8_t v) { return Bytes{0xFF, 0x01, 0, 0, 0, v}; };
  std::vector<Bytes> totalLimit;
  // kTotalFailureLimit rounds of an accepted echo and a refused answer, then one more echo, after
  // which the device must still be Failed and have told its failure only once.
  for (int i = 0; i < UsbDev::kTotalFailureLimit; ++i) totalLimit.insert(totalLimit.end(), {echo, badAnswer});
  totalLimit.push_back(echo);
  struct Case {
    const char* name;
    std::vector<Bytes> messages;
    int state;
    std::vector<int> events;
  };
  // Each case feeds the same messages to a linked and an unlinked device; the small case answers
  // five queries and then sends one data frame.
  const Case cases[] = {
      {"full device", {echo, answer, full, ack, {2, 0xFF, 1}, {4, 0xFF, 1}}, UsbStateReady, {UsbStateReady}},
      {"small device",
       {echo96, Bytes(32, 7), shortId, ack, reply(2), reply(8), reply(1), reply(9), reply(4),
        {1, 1, 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 0, 0, 0, 2, 10, 20}},
       UsbStateReady,
       {UsbStateReady}},
      {"ready after two wrong echoes", {wrong, wrong, echo, answer, full, ack}, UsbStateReady, {UsbStateReady}},
      {"given up after three wrong echoes", {wrong, wrong, wrong, echo, answer}, UsbStateFailed, {UsbStateFailed}},
      {"given up at the total limit", totalLimit, UsbStateFailed, {UsbStateFailed}},
  };
  const int threadsBefore = BaselineThreadCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevEvents linkedEvents, unlinkedEvents;
    FedDev linked(FedDev::Linked{}, &linkedEvents);
    FedDev unlinked(&unlinkedEvents);
    EXPECT_EQ(ThreadCount(), threadsBefore + 1);  // the linked device's watch timer only
    // Both devices send their hello first, so each starts at the same handshake step.
    linked.SendHello();
    unlinked.SendHello();
    // The reports are compared after each message, so a failure names the first message at which
    // the two devices differ.
    for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(unlinked.Take(c.messages[i]), linked.Take(c.messages[i])) << i;
    EXPECT_EQ(unlinked.GetState(), c.state);
    EXPECT_EQ(unlinkedEvents.Get(), c.events);
  }
}

TEST(UsbDev, KeptChallengeReplacesAnIdFirstByte) {
  for (int first = 0; first < 256; ++first) {
    // Tries every value of the first byte, with four fixed bytes behind it.
    const uint8_t drawn[5] = {static_cast<uint8_t>(first), 9, 8, 7, 6};
    uint8_t kept[5];
    UsbDev::KeepChallenge(drawn, kept);
    // Only 1, 2 and 4 are replaced by kChallengeFirstByteReplacement; other values are kept, and
    // so are the last four bytes.
    const bool id = first == 1 || first == 2 || first == 4;
    EXPECT_EQ(kept[0], id ? UsbDev::kChallengeFirstByteReplacement : first);
    EXPECT_EQ(0, std::memcmp(kept + 1, drawn + 1, 4));
  }
  EXPECT_NE(UsbDev::kChallengeFirstByteReplacement, 1);
  // Long replies carry the echo 32 bytes before their end (224 at 192, 96 at 64); a 10-byte reply
  // carries it at 0, and shorter ones have none, which gives -1.
  EXPECT_EQ(UsbDev::EchoOffset(224), 192);
  EXPECT_EQ(UsbDev::EchoOffset(96), 64);
  EXPECT_EQ(UsbDev::EchoOffset(10), 0);
  EXPECT_EQ(UsbDev::EchoOffset(9), -1);
}

// Once the device is Ready, each frame's first byte picks the subscriber, and the whole 3-byte
// frame, id included, is handed over.
TEST(UsbDev, FramesGoToTheSubscribersOfTheirId) {
  Rig r(devsim::Config{});
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(r.WaitEvent(UsbStateReady));
  Counter scope, scope2, recorder;
  EXPECT_TRUE(r.dev->Subscribe(UsbIdOscillograph, scope.AsSource(), &Counter::Callback));
  EXPECT_TRUE(r.dev->Subscribe(UsbIdRecorder, recorder.AsSource(), &Counter::Callback));
  ASSERT_TRUE(r.sim.Write({2, 0xFF, 0x01}));
  ASSERT_TRUE(WaitFor([&] { return scope.calls == 1; }));
  EXPECT_EQ(scope.lastLength, 3);
  ASSERT_TRUE(r.sim.Write({4, 0xFF, 0x10}));
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == 1; }));
  // The same id again replaces the entry; null withdraws it.
  r.dev->Subscribe(UsbIdOscillograph, scope2.AsSource(), &Counter::Callback);
  r.dev->Subscribe(UsbIdRecorder, nullptr, nullptr);
  // After these changes the recorder frame reaches nobody and the scope frame reaches only scope2.
  ASSERT_TRUE(r.sim.Write({4, 0xFF, 0x01}));
  ASSERT_TRUE(r.sim.Write({2, 0xFF, 0x01}));
  ASSERT_TRUE(WaitFor([&] { return scope2.calls == 1; }));
  EXPECT_EQ(scope.calls, 1);
  EXPECT_EQ(recorder.calls, 1);
}

TEST(UsbDev, SmallDeviceFramesGoToIdZeroOnceItsParametersAreKnown) {
  Rig r(Small());
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(WaitFor([&] { return r.dev->GetParamState() == UsbParamAllKnown; }, 8000));
  Counter zero, other;
  r.dev->Subscribe(UsbIdSmallDevice, zero.AsSource(), &Counter::Callback);
  r.dev->Subscribe(UsbIdOscillograph, other.AsSource(), &Counter::Callback);
  // One channel: the count and the id, then its gain and offset as 4 bytes each, T as 4 bytes, and
  // four one-byte samples, 18 bytes in all.
  std::vector<uint8_t> frame = {1, 1};  // one channel, CH1
  for (int i = 0; i < 2; ++i) frame.insert(frame.end(), {0, 1, 0x86, 0xA0});  // gain, offset
  frame.insert(frame.end(), {0, 0, 0, 4, 10, 20, 30, 40});                      // T = 4, samples
  ASSERT_TRUE(r.sim.Write(frame));
  ASSERT_TRUE(WaitFor([&] { return zero.calls == 1; }));
  // The whole frame goes to the id-zero subscriber even though its first byte is 1; the
  // oscilloscope subscriber gets nothing.
  EXPECT_EQ(zero.lastLength, static_cast<int>(frame.size()));
  EXPECT_EQ(other.calls, 0);
}

TEST(UsbDev, DispatchCallsEverySetEntryInOrderAndToleratesChangesDuringTheWalk) {
  UsbDev dev;  // never opened
  // Static, because the callbacks are plain functions and cannot capture locals.
  static std::vector<int>* order;
  std::vector<int> seen;
  order = &seen;
  static UsbDev* device;
  device = &dev;
  struct Cb {
    static bool A(BasicUsbWave*, const uint8_t*, int64_t) {
      order->push_back(1);
      device->Subscribe(9, nullptr, nullptr);  // appended during the walk
      device->Subscribe(4, nullptr, nullptr);  // withdraws a later entry
      return true;
    }
    static bool B(BasicUsbWave*, const uint8_t*, int64_t) {
      order->push_back(2);
      return false;
    }
  };
  BasicUsbWave* src = reinterpret_cast<BasicUsbWave*>(&dev);
  dev.Subscribe(2, src, &Cb::A);
  dev.Subscribe(4, src, &Cb::B);
  dev.Subscribe(7, src, nullptr);
  const uint8_t frame2[3] = {2, 0xFF, 1}, frame4[3] = {4, 0xFF, 1};
  // frame4 calls B, which records 2; frame2 calls A, which records 1, appends an entry for 9 and
  // withdraws 4; the second frame4 then calls nothing.
  dev.DispatchFrame(frame4, 3);
  dev.DispatchFrame(frame2, 3);
  dev.DispatchFrame(frame4, 3);  // withdrawn by A
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
  EXPECT_EQ(dev.GetDisplayName(), "(1)");
}

TEST(UsbDev, TheStandaloneSimulatorPlaysASmallDevice) {
  const std::string program = testenv::binaryDir() + "/tests/devsim/quivarel-devsim";
  // The test needs the built standalone simulator to be executable.
  QV_REQUIRE_PEER(::access(program.c_str(), X_OK) == 0, program);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's standard output goes into the pipe, and the child's copy of the read end is
  // closed.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--small"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  // The simulator's first line of output is the tty node it serves.
  std::string node;
  char ch;
  while (::read(out[0], &ch, 1) == 1 && ch != '\n') node += ch;
  ::close(out[0]);
  // Registering the node gives it the port number by which UsbDev opens it.
  const int port = SerialPortTable::Global().Register(node);
  ASSERT_GT(port, 0) << node;
  {
    // The device is destroyed before the port is unregistered and the simulator is stopped.
    DevEvents events;
    UsbDev dev(&events, &DevEvents::Callback);
    dev.param.port = port;
    dev.param.frameGap = kTestFrameGapMs;
    ASSERT_TRUE(dev.Open());
    dev.RestartHandshake();
    EXPECT_TRUE(WaitFor([&] { return dev.GetParamState() == UsbParamAllKnown; }, 8000));
    EXPECT_EQ(dev.GetDisplayName(), "Ovi-0.1(" + std::to_string(port) + ")");
  }
  SerialPortTable::Global().Unregister(port);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // SIGTERM must end the simulator with exit status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
