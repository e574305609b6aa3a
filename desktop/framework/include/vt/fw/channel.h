#pragma once
// A streaming channel that a page passes with a command. Messages arrive in the order sent.
// A channel belongs to one page load: once that page is gone (closed, reloaded or navigated),
// every send fails.
#include <atomic>
#include <cstdint>
#include <memory>

#include "answer.h"
#include "result.h"

namespace vt::fw {

// Counts page loads of one web view; a channel remembers the load it was made in.
class PageLifetime {
public:
    std::uint64_t current() const { return generation_.load(std::memory_order_acquire); }
    void page_gone() { generation_.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<std::uint64_t> generation_{1};
};

struct ChannelMessage {
    bool binary = false;
    Json json;
    Bytes bytes;
};

// Implemented by the backend: queues a message for delivery on the main loop, never blocking.
class ChannelTransport {
public:
    virtual ~ChannelTransport() = default;
    virtual void post(std::uint64_t channel_id, ChannelMessage message, std::shared_ptr<PageLifetime> page,
                      std::uint64_t generation) = 0;
};

class Channel {
public:
    Channel() = default;
    Channel(std::uint64_t id, std::shared_ptr<ChannelTransport> transport, std::shared_ptr<PageLifetime> page)
        : id_(id),
          transport_(std::move(transport)),
          page_(std::move(page)),
          generation_(page_ ? page_->current() : 0) {}

    std::uint64_t id() const { return id_; }
    bool valid() const { return transport_ && page_; }
    // False once the page that made the channel is gone.
    bool open() const { return valid() && page_->current() == generation_; }

    Result<void> send(ChannelMessage message) const;
    Result<void> send_json(Json value) const { return send(ChannelMessage{false, std::move(value), {}}); }
    Result<void> send_bytes(Bytes bytes) const { return send(ChannelMessage{true, {}, std::move(bytes)}); }

private:
    std::uint64_t id_ = 0;
    std::shared_ptr<ChannelTransport> transport_;
    std::shared_ptr<PageLifetime> page_;
    std::uint64_t generation_ = 0;
};

}  // namespace vt::fw
