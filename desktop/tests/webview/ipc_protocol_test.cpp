/*
 * Checks the rules a page's call must pass, and the form of what goes back, on plain strings
 * without a window or a web process. The tests follow a call's parts: the command name in the
 * request path, the argument text, the caller's origin and secret, and the body and kind of the
 * answer. They share no state, so their order does not matter. Several refusals are compared by
 * their error text, so a change of wording in the protocol code has to be made here too.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "ipc_protocol.h"

namespace ipc = vt::fw::ipc;
using vt::fw::Answer;
using vt::fw::Json;

TEST(IpcProtocol, CommandNamesComeFromThePath) {
    // The path is percent-decoded after its leading slash: %3A becomes ':' and %7C becomes '|'.
    // The refused paths below are an empty name, a name with a decoded NUL byte in it and one of
    // 300 characters.
    EXPECT_EQ(ipc::command_of("/plugin%3Aevent%7Cemit").value(), "plugin:event|emit");
    EXPECT_EQ(ipc::command_of("/read_recording_chunk").value(), "read_recording_chunk");
    EXPECT_FALSE(ipc::command_of("/").ok());
    EXPECT_FALSE(ipc::command_of("/a%00b").ok());
    EXPECT_FALSE(ipc::command_of("/" + std::string(300, 'x')).ok());
}

TEST(IpcProtocol, ArgumentsAreBoundedObjects) {
    EXPECT_EQ(ipc::parse_arguments("", 64).value(), Json::object());
    EXPECT_EQ(ipc::parse_arguments("null", 64).value(), Json::object());
    EXPECT_EQ(ipc::parse_arguments(R"({"a":[1,{"b":"[[[["}]})", 64).value()["a"][1]["b"], "[[[[");
    EXPECT_EQ(ipc::parse_arguments("[1]", 64).error(), "Invalid IPC arguments: expected an object");
    EXPECT_EQ(ipc::parse_arguments("{\"a\":", 64).error(), "Invalid IPC arguments: not JSON");

    // The brackets are balanced, so this is valid JSON and only the depth limit can refuse it. A
    // recursive parser could exhaust its stack on 100,000 levels, which is why depth has to be
    // judged before parsing.
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_EQ(ipc::parse_arguments(deep, 64).error(), "Invalid IPC arguments: nested deeper than 64 levels");
    // Brackets inside strings, escaped quotes included, do not count.
    EXPECT_FALSE(ipc::nests_deeper_than(R"({"a":"\"[[[[[[[[[["})", 3));
    EXPECT_TRUE(ipc::nests_deeper_than("[[[[]]]]", 3));
    // Six brackets open in total but no more than three at once: depth counts what is open at a
    // point and falls with each closing bracket. The line above has four open together, one over
    // the limit.
    EXPECT_FALSE(ipc::nests_deeper_than("[[[]]][[[]]]", 3));
}

TEST(IpcProtocol, OnlyTheOwnOriginWithTheViewsSecretMayCall) {
    const std::string origin = "vantrel-app://localhost";
    const std::string token = "0123456789abcdef";
    struct Case {
        std::optional<std::string> origin, token;
        bool accepted;
        // Text that the refusal must contain; the accepted case leaves it empty.
        std::string why;
    } cases[] = {
        {origin, token, true, ""},
        {std::nullopt, token, false, "origin '(none)'"},
        {"null", token, false, "origin 'null'"},
        {"https://example.com", token, false, "origin 'https://example.com'"},
        {origin, std::nullopt, false, "main frame"},
        {origin, "0123456789abcdee", false, "main frame"},
    };
    for (const auto& c : cases) {
        auto r = ipc::check_caller(c.origin ? std::optional<std::string_view>(*c.origin) : std::nullopt,
                                   c.token ? std::optional<std::string_view>(*c.token) : std::nullopt, origin, token);
        EXPECT_EQ(r.ok(), c.accepted) << c.why;
        if (!r.ok()) {
            EXPECT_NE(r.error().find(c.why), std::string::npos) << r.error();
        }
    }
    // The given and the expected secret are both empty here, so a bare comparison would accept the
    // call.
    EXPECT_FALSE(ipc::check_caller(origin, "", origin, "").ok()) << "an empty secret never matches";
}

TEST(IpcProtocol, AnswersSayWhatTheirBodyIs) {
    auto json = ipc::to_wire(Answer::value(Json{{"ok", true}}));
    EXPECT_EQ(json.kind, "json");
    EXPECT_EQ(std::string(json.body.begin(), json.body.end()), R"({"ok":true})");
    auto bytes = ipc::to_wire(Answer::raw({0, 255, 7}));
    EXPECT_EQ(bytes.kind, "bytes");
    EXPECT_EQ(bytes.body, (vt::fw::Bytes{0, 255, 7}));
    auto shared = vt::fw::SharedBytes::allocate(3);
    ASSERT_TRUE(shared.ok());
    // The length is given by hand because the data starts with a NUL byte, where a string function
    // would stop.
    std::memcpy(shared.value()->data(), "\x00\xff\x07", 3);
    auto in_shared = ipc::to_wire(Answer::shared_bytes(std::shared_ptr<const vt::fw::SharedBytes>(shared.value())));
    EXPECT_EQ(in_shared.kind, "bytes");
    EXPECT_EQ(in_shared.body, (vt::fw::Bytes{0, 255, 7}));
    auto error = ipc::to_wire(Answer::failure("Recording not found"));
    EXPECT_EQ(error.kind, "error");
    // A command's own failure travels with status 200 and is told apart by its kind; 403 is kept
    // for a call that was refused, as the last check but one shows.
    EXPECT_EQ(error.status, 200);
    EXPECT_EQ(std::string(error.body.begin(), error.body.end()), "Recording not found");
    EXPECT_EQ(ipc::to_wire(Answer::structured_failure({{"kind", "x"}})).kind, "structured-error");
    EXPECT_EQ(ipc::refusal("no").status, 403);
    // Text that is not UTF-8 cannot break the answer.
    EXPECT_EQ(ipc::to_script_json(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
}
