#pragma once
// One call of a command from a page. The caller's window label comes from the host's own
// registry of web views, never from anything the page sent.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "answer.h"
#include "channel.h"

namespace vt::fw {

// Answers a call exactly once. If every copy is dropped without an answer, the caller still
// gets an error, so a promise in the page never hangs.
class Responder {
public:
    using Deliver = std::function<void(Answer)>;

    Responder() = default;
    Responder(std::string command, Deliver deliver);

    // Returns false when the call was already answered (the later answer is dropped).
    bool respond(Answer answer) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Resolves a channel id found in the arguments to a channel bound to the calling page.
using ChannelResolver = std::function<std::optional<Channel>(std::uint64_t id)>;

struct Invocation {
    std::string command;
    Json args = Json::object();
    std::string window_label;
    Responder responder;
    ChannelResolver channels;

    void respond(Answer answer) const { responder.respond(std::move(answer)); }
};

}  // namespace vt::fw
