#pragma once
// A value behind a mutex that remembers when a holder failed (left by an exception) while
// holding it. A later lock is never refused: it reports the poisoning and each caller decides
// whether to answer an error or carry on with the value as it was left.
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace vt {

template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    class Lock {
    public:
        Lock(Lock&& o) noexcept
            : owner_(std::exchange(o.owner_, nullptr)),
              lock_(std::move(o.lock_)),
              unwinding_at_start_(o.unwinding_at_start_),
              was_poisoned_(o.was_poisoned_) {}
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (owner_ && std::uncaught_exceptions() > unwinding_at_start_) {
                owner_->poisoned_.store(true, std::memory_order_release);
            }
        }

        // True when an earlier holder failed while holding the lock.
        bool poisoned() const { return was_poisoned_; }
        T& operator*() { return owner_->value_; }
        T* operator->() { return &owner_->value_; }
        // Marks the value as sound again, for callers that repaired it.
        void clear_poison() {
            owner_->poisoned_.store(false, std::memory_order_release);
            was_poisoned_ = false;
        }

    private:
        friend class Guarded;
        explicit Lock(Guarded* owner)
            : owner_(owner),
              lock_(owner->mutex_),
              unwinding_at_start_(std::uncaught_exceptions()),
              was_poisoned_(owner->poisoned_.load(std::memory_order_acquire)) {}
        Lock(Guarded* owner, std::unique_lock<std::mutex>&& held)
            : owner_(owner),
              lock_(std::move(held)),
              unwinding_at_start_(std::uncaught_exceptions()),
              was_poisoned_(owner->poisoned_.load(std::memory_order_acquire)) {}
        Guarded* owner_;
        std::unique_lock<std::mutex> lock_;
        int unwinding_at_start_;
        bool was_poisoned_;
    };

    Lock lock() { return Lock(this); }

    // Non-blocking attempt; empty when another holder has the lock.
    std::optional<Lock> try_lock() {
        std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
        if (!held.owns_lock()) return std::nullopt;
        return Lock(this, std::move(held));
    }

    bool is_poisoned() const { return poisoned_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    T value_{};
    std::atomic<bool> poisoned_{false};
};

}  // namespace vt
