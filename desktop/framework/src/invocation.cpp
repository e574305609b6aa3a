/*
 * Brings a command's single answer back to its caller and sends messages through channels. Copies
 * of a responder share one State, whose flag lets only the first answer through; when the last
 * copy goes unanswered, its destructor delivers a failure instead.
 */
#include "vt/fw/invocation.h"

#include <mutex>

namespace vt::fw {

struct Responder::State {
    std::string command;
    Deliver deliver;
    std::atomic<bool> answered{false};

    ~State() {
        if (!answered.load(std::memory_order_acquire) && deliver) {
            // An exception leaving a destructor would terminate the process.
            try {
                deliver(Answer::failure("Command " + command + " ended without an answer"));
            } catch (...) {
            }
        }
    }
};

Responder::Responder(std::string command, Deliver deliver) : state_(std::make_shared<State>()) {
    state_->command = std::move(command);
    state_->deliver = std::move(deliver);
}

bool Responder::respond(Answer answer) const {
    if (!state_) return false;
    bool expected = false;
    // When two threads answer at once, the exchange succeeds for one of them and the other gets
    // false.
    if (!state_->answered.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
    if (state_->deliver) state_->deliver(std::move(answer));
    return true;
}

bool Responder::answered() const { return state_ && state_->answered.load(std::memory_order_acquire); }

Result<void> Channel::send(ChannelMessage message) const {
    if (!valid()) return err("The channel is not connected");
    if (!open()) return err("The channel's page is gone");
    transport_->post(id_, std::move(message), page_, generation_);
    return {};
}

}  // namespace vt::fw
