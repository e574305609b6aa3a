#include "app_fixture.h"

using vt::fw::Answer;
using vt::fw::Json;

TEST(PopoutEmit, RefusalsInCheckOrder) {
    const std::string kStamp = "so the verified sender can be stamped";
    vt_test::AppFixture f({"panel-s1-notes", "panel-", "other"});
    struct Case {
        const char* label;
        Json event;
        Json payload;
        std::string error;
    } cases[] = {
        // A caller that is not a pop-out is refused before the event or payload are looked at.
        {"main", "vt:session-state", nullptr, "caller 'main' is not a pop-out window"},
        {"other", "vt:seek-request", Json::object(), "caller 'other' is not a pop-out window"},
        {"panel-s1-notes", "vt:notes-insert", 5, "'vt:notes-insert' is not an allowed pop-out mutation"},
        {"panel-s1-notes", "VT:SEEK-REQUEST", Json::object(), "'VT:SEEK-REQUEST' is not an allowed pop-out mutation"},
        {"panel-", "vt:add-bookmark", nullptr, "'vt:add-bookmark' payload must be a JSON object, " + kStamp},
        {"panel-", "vt:bookmark-colour", Json::array(),
         "'vt:bookmark-colour' payload must be a JSON object, " + kStamp},
        {"panel-s1-notes", "vt:seek-request", "text", "'vt:seek-request' payload must be a JSON object, " + kStamp},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.call(c.label, "popout_emit", {{"event", c.event}, {"payload", c.payload}}).error,
                  "popout_emit rejected: " + c.error);
    }
    EXPECT_EQ(f.call("panel-s1-notes", "popout_emit", {{"event", "vt:seek-request"}}).error,
              "Missing required argument `payload` for command `popout_emit`");
    f.backend->drain();
    EXPECT_TRUE(f.backend->events().empty()) << "a refusal forwards nothing";
}

TEST(PopoutEmit, StampsTheRealSenderAndReachesMainOnly) {
    vt_test::AppFixture f({"panel-s1-notes", "panel-s1-transcript"});
    std::vector<vt::fw::FakeEvent> seen;
    for (auto label : {"main", "panel-s1-notes", "panel-s1-transcript"}) {
        f.backend->listen(label, "vt:seek-request", [&](const vt::fw::FakeEvent& e) { seen.push_back(e); });
    }
    Answer a = f.call("panel-s1-notes", "popout_emit",
                      {{"event", "vt:seek-request"}, {"payload", {{"sourceLabel", "main"}, {"t", 5}}}});
    EXPECT_TRUE(a.kind == Answer::Kind::Json && a.json.is_null()) << a.error;
    f.backend->drain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, "main");
    EXPECT_EQ(seen[0].payload, (Json{{"sourceLabel", "panel-s1-notes"}, {"t", 5}}));
}
