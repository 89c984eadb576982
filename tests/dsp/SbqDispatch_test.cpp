// The record list, the combined channels and the two dispatch stages, driven
// directly without the calculation thread.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "dsp/SbqBoxingCalCenter.h"
#include "dsp/SbqFilterCalCenter.h"
#include "dsp/SbqSourceCenter.h"

namespace {

// Multiplies every sample by a factor (a filter the tests can predict).
class ScaleFilter final : public CFirFilter {
 public:
  explicit ScaleFilter(int32_t k) : m_k(k) {}
  bool Apply(int32_t* s, int64_t n) const override {
    ++applied;
    if (fail) return false;
    for (int64_t i = 0; i < n; ++i) s[i] *= m_k;
    return true;
  }
  bool fail = false;
  mutable int applied = 0;

 private:
  int32_t m_k;
};

struct Seen {
  std::string tag;
  int32_t key;
  std::vector<int32_t> samples;
  double minimum, maximum;
  int32_t frame;
};

struct Consumer {
  std::string tag;
  std::vector<Seen>* log;
  static bool OnData(void* user, BoxingFilterInfo* info) {
    auto* c = static_cast<Consumer*>(user);
    c->log->push_back({c->tag, info->key, std::vector<int32_t>(info->samples, info->samples + info->count),
                       info->minimum, info->maximum, info->block ? info->block->frameId : -1});
    return true;
  }
  static bool OnDataOther(void* user, BoxingFilterInfo* info) {
    static_cast<Consumer*>(user)->log->push_back({"other", info->key, {}, 0, 0, 0});
    return true;
  }
};

// A message over vectors that outlive it.
struct Block {
  WaveUpdateMsg msg;
  void Add(int32_t seq, int32_t channel, const std::vector<int32_t>& v, int32_t rate = 48000) {
    msg.AddInfo(seq, channel, static_cast<int32_t>(v.size()), sampletype::Int32Live, v.data(), rate);
  }
};

struct Stages {
  SbqSourceCenter source;
  SbqBoxingCalCenter boxing{&source};
  SbqFilterCalCenter filters{&boxing};
  void Run(const WaveUpdateMsg& msg) {
    source.Update(msg);
    boxing.Dispatch(source.Records());
    for (const auto& r : source.Records()) r->fresh = false;
  }
};

}  // namespace

TEST(SbqSourceCenter, CombinedChannelsWrapAroundOverTheShorterBlock) {
  SbqSourceCenter src;
  for (int32_t key : {ChannelSum, ChannelDiff12, ChannelDiff21, ChannelProduct}) src.AddRef(key);
  const std::vector<int32_t> ch1 = {INT32_MAX, INT32_MIN, 7, 65536, 3};
  const std::vector<int32_t> ch2 = {1, 1, -2, 65536};
  Block b;
  b.Add(9, ChannelCh1, ch1);
  b.Add(9, ChannelCh2, ch2);
  src.Update(b.msg);
  struct Want {
    int32_t key;
    std::vector<int32_t> v;
  } wants[] = {{ChannelSum, {INT32_MIN, INT32_MIN + 1, 5, 131072}},
               {ChannelDiff12, {INT32_MAX - 1, INT32_MAX, 9, 0}},
               {ChannelDiff21, {INT32_MIN + 2, INT32_MIN + 1, -9, 0}},
               {ChannelProduct, {INT32_MAX, INT32_MIN, -14, 0}}};
  for (const Want& w : wants) {
    SbqCalMsg* r = src.Find(w.key);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 4);
    EXPECT_EQ(std::vector<int32_t>(r->Samples(), r->Samples() + r->count), w.v) << w.key;
    EXPECT_EQ(r->frameId, 9);
    EXPECT_TRUE(r->fresh);
  }
  // A message with CH1 only leaves the combined records as they were.
  for (const auto& r : src.Records()) r->fresh = false;
  Block only1;
  only1.Add(10, ChannelCh1, ch1);
  src.Update(only1.msg);
  EXPECT_FALSE(src.Find(ChannelSum)->fresh);
  EXPECT_EQ(src.Find(ChannelSum)->frameId, 9);
  EXPECT_EQ(src.Find(ChannelSum)->Samples()[0], INT32_MIN);
}

TEST(SbqSourceCenter, RecordsExistOnlyWhileReferenced) {
  SbqSourceCenter src;
  const std::vector<int32_t> v = {1, 2, 3};
  Block b;
  b.Add(1, ChannelCh1, v);
  b.Add(1, ChannelCh2, v);
  src.Update(b.msg);
  EXPECT_TRUE(src.Records().empty());  // nobody listens: nothing copied
  src.AddRef(ChannelCh2);
  src.AddRef(ChannelCh2);
  src.Update(b.msg);
  ASSERT_TRUE(src.Find(ChannelCh2));
  EXPECT_EQ(src.Find(ChannelCh2)->count, 3);
  EXPECT_EQ(src.Find(ChannelCh1), nullptr);
  src.Release(ChannelCh2);
  EXPECT_TRUE(src.Find(ChannelCh2));
  src.Release(ChannelCh2);
  EXPECT_EQ(src.Find(ChannelCh2), nullptr);
  src.Release(ChannelCh2);  // nothing left: no effect
}

// Narrower sample types are converted, never read as int32 past their end.
TEST(SbqSourceCenter, OtherSampleTypesAreConverted) {
  SbqSourceCenter src;
  src.AddRef(ChannelCh1);
  const int16_t v16[] = {-3, 4, 32767};
  WaveUpdateMsg msg;
  msg.AddInfo(2, ChannelCh1, 3, sampletype::Int16, v16, 1000);
  src.Update(msg);
  SbqCalMsg* r = src.Find(ChannelCh1);
  ASSERT_EQ(r->count, 3);
  EXPECT_EQ(std::vector<int32_t>(r->Samples(), r->Samples() + 3), (std::vector<int32_t>{-3, 4, 32767}));
  WaveUpdateMsg unknown;
  unknown.AddInfo(3, ChannelCh1, 3, 0x12345, v16, 1000);
  src.Update(unknown);
  EXPECT_EQ(r->count, 0);
}

TEST(SbqDispatch, MinMaxAndEmptyBlocks) {
  Stages s;
  std::vector<Seen> log;
  Consumer c{"c", &log};
  s.filters.Register(ChannelCh1, nullptr, &c, &Consumer::OnData);
  const std::vector<int32_t> one = {-5};
  const std::vector<int32_t> low = {-1000, -200, -129, -5000};
  const std::vector<int32_t> none;
  for (const auto* v : {&one, &low, &none}) {
    Block b;
    b.Add(1, ChannelCh1, *v);
    s.Run(b.msg);
  }
  ASSERT_EQ(log.size(), 2u);  // the empty block is not dispatched
  EXPECT_EQ(log[0].minimum, -5);
  EXPECT_EQ(log[0].maximum, -5);
  EXPECT_EQ(log[1].minimum, -5000);
  EXPECT_EQ(log[1].maximum, -129);
  // A record without new samples is not dispatched again.
  Block other;
  other.Add(2, ChannelCh2, low);
  s.Run(other.msg);
  EXPECT_EQ(log.size(), 2u);
}

TEST(SbqDispatch, SubscriptionsPerKeyAndFilter) {
  Stages s;
  auto a = std::make_shared<ScaleFilter>(2);
  auto b = std::make_shared<ScaleFilter>(-3);
  std::vector<Seen> log;
  Consumer plain{"plain", &log}, fa{"A", &log}, fb{"B", &log}, fb2{"B2", &log};
  s.filters.Register(ChannelCh1, nullptr, &plain, &Consumer::OnData);
  s.filters.Register(ChannelCh1, a, &fa, &Consumer::OnData);
  s.filters.Register(ChannelCh1, b, &fb, &Consumer::OnDataOther);
  s.filters.Register(ChannelCh1, b, &fb, &Consumer::OnData);  // same user again: its function is replaced
  s.filters.Register(ChannelCh1, b, &fb2, &Consumer::OnData);
  EXPECT_EQ(s.filters.SubscriptionCount(), 3u);
  EXPECT_EQ(s.boxing.KeyCount(), 1u);
  a.reset();  // the stage holds its own reference
  const std::vector<int32_t> v = {1, -4, 3};
  Block blk;
  blk.Add(5, ChannelCh1, v);
  s.Run(blk.msg);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].tag, "plain");
  EXPECT_EQ(log[0].samples, v);
  EXPECT_EQ(log[1].tag, "A");
  EXPECT_EQ(log[1].samples, (std::vector<int32_t>{2, -8, 6}));
  EXPECT_EQ(log[1].minimum, -8);
  EXPECT_EQ(log[1].maximum, 6);
  EXPECT_EQ(log[2].tag, "B");
  EXPECT_EQ(log[2].samples, (std::vector<int32_t>{-3, 12, -9}));
  EXPECT_EQ(log[2].minimum, -9);
  EXPECT_EQ(log[2].maximum, 12);
  EXPECT_EQ(log[3].tag, "B2");
  EXPECT_EQ(log[3].frame, 5);
  EXPECT_EQ(b->applied, 1);  // one filtering per subscription, shared by its consumers
  // The record's own samples are untouched by the filters.
  EXPECT_EQ(s.source.Find(ChannelCh1)->Samples()[1], -4);

  // Unsubscribing everything removes the record: the next entry is not copied.
  s.filters.Unregister(ChannelCh1, nullptr, &plain);
  s.filters.Unregister(ChannelCh1, b.get(), &fb);
  s.filters.Unregister(ChannelCh1, b.get(), &fb2);
  EXPECT_EQ(s.filters.SubscriptionCount(), 1u);
  EXPECT_TRUE(s.source.Find(ChannelCh1));
  // The remaining subscription is filter A's.
  s.filters.Unregister(ChannelCh2, nullptr, &fa);  // wrong key: nothing happens
  EXPECT_EQ(s.filters.SubscriptionCount(), 1u);
  s.filters.Clear();
  EXPECT_EQ(s.boxing.KeyCount(), 0u);
  EXPECT_EQ(s.source.Find(ChannelCh1), nullptr);
  log.clear();
  s.Run(blk.msg);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(s.source.Records().empty());
}

// A filtered buffer follows the block length.
TEST(SbqDispatch, FilteredCopyFollowsTheBlockLength) {
  Stages s;
  auto f = std::make_shared<ScaleFilter>(1);
  std::vector<Seen> log;
  Consumer c{"c", &log};
  s.filters.Register(ChannelCh2, f, &c, &Consumer::OnData);
  for (int n : {4, 9, 2}) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i * n;
    Block b;
    b.Add(n, ChannelCh2, v);
    s.Run(b.msg);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().samples, v);
    EXPECT_EQ(log.back().maximum, (n - 1) * n);
  }
}

// A filter that cannot filter a block: its consumers get nothing for that
// block (never the unfiltered samples as if filtered); the other
// subscriptions of the key are served as usual, and the next block that
// filters reaches them all again.
TEST(SbqDispatch, ABlockTheFilterCannotFilterReachesNoneOfItsConsumers) {
  LogCapture capture("pipeline");
  Stages s;
  auto failing = std::make_shared<ScaleFilter>(5);
  auto good = std::make_shared<ScaleFilter>(2);
  std::vector<Seen> log;
  Consumer viaFailing{"failing", &log}, viaGood{"good", &log}, plain{"plain", &log};
  ASSERT_TRUE(s.filters.Register(ChannelCh1, failing, &viaFailing, &Consumer::OnData));
  ASSERT_TRUE(s.filters.Register(ChannelCh1, good, &viaGood, &Consumer::OnData));
  ASSERT_TRUE(s.filters.Register(ChannelCh1, nullptr, &plain, &Consumer::OnData));
  failing->fail = true;
  const std::vector<int32_t> v = {1, -2, 3};
  Block first;
  first.Add(1, ChannelCh1, v);
  s.Run(first.msg);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].tag, "good");
  EXPECT_EQ(log[0].samples, (std::vector<int32_t>{2, -4, 6}));
  EXPECT_EQ(log[1].tag, "plain");
  EXPECT_EQ(failing->applied, 1);
  EXPECT_EQ(LogCapture::Lines(), std::vector<std::string>{
                                     "pipeline: channel 1: filter \"\" could not filter a block of 3 samples; not passed on"});
  failing->fail = false;
  Block second;
  second.Add(2, ChannelCh1, v);
  s.Run(second.msg);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[2].tag, "failing");
  EXPECT_EQ(log[2].samples, (std::vector<int32_t>{5, -10, 15}));
  EXPECT_EQ(log[2].frame, 2);
}
