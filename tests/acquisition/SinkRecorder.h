#pragma once
// A sink for source tests: copies every delivered message (its entries and
// samples) and lets the test wait for a number of messages. An optional
// delay makes the sink slow, as the oscilloscope's hand-off can be.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "wavedata/WaveUpdateMsg.h"

struct SinkRecorder {
  struct Entry {
    int32_t sequence, channel, count, sampleType, rate;
    std::vector<int32_t> samples;
  };
  struct Message {
    std::vector<Entry> entries;
    std::chrono::steady_clock::time_point at;
    std::thread::id thread;
  };

  std::mutex lock;
  std::condition_variable cv;
  std::vector<Message> messages;
  std::chrono::milliseconds delay{0};
  size_t keepSamples = 1 << 20;  // per entry
  size_t keepMessages = SIZE_MAX;  // later messages are only counted
  size_t delivered = 0;

  static bool Sink(void* self, WaveUpdateMsg* msg) {
    auto* r = static_cast<SinkRecorder*>(self);
    {
      std::lock_guard<std::mutex> g(r->lock);
      if (r->messages.size() >= r->keepMessages) {
        ++r->delivered;
        return true;
      }
    }
    Message m;
    m.at = std::chrono::steady_clock::now();
    m.thread = std::this_thread::get_id();
    for (int32_t i = 0; i < msg->count; ++i) {
      const WaveUpdateMsfInfo* info = msg->GetInfoAt(i);
      Entry e{info->sequence, info->channel, info->count, info->sampleType, info->rate, {}};
      const auto* p = static_cast<const int32_t*>(info->data);
      size_t n = std::min<size_t>(static_cast<size_t>(info->count), r->keepSamples);
      e.samples.assign(p, p + n);
      m.entries.push_back(std::move(e));
    }
    if (r->delay.count() > 0) std::this_thread::sleep_for(r->delay);
    std::lock_guard<std::mutex> g(r->lock);
    r->messages.push_back(std::move(m));
    ++r->delivered;
    r->cv.notify_all();
    return true;
  }

  bool Wait(size_t n, int ms = 5000) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return messages.size() >= n; });
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> g(lock);
    return messages;
  }
};
