/*
 * Checks that popout_emit forwards a panel's event to the main window alone, under the caller's
 * own label. Listeners on the main window and two panels record what arrives. Each call is
 * followed by a drain of the fake backend, and only then are the answer and the recorded events
 * compared.
 */
#include <fstream>

#include "app_fixture.h"

using vt::fw::Answer;
using vt::fw::Json;

// The relay's cases the web suite's fake desktop host runs too (testing/fake-host/popout-emit-cases.json):
// refusals in check order, and forwarded payloads stamped with the caller's label, reaching "main" only.
TEST(PopoutEmit, SharedCases) {
    std::ifstream in(VT_POPOUT_EMIT_CASES);
    const Json cases = Json::parse(in)["cases"];
    // Without this, an empty case list would let the loop pass without testing a thing.
    ASSERT_FALSE(cases.empty());
    vt_test::AppFixture f({"panel-s1-notes", "panel-s1-transcript", "panel-", "other"});
    std::vector<vt::fw::FakeEvent> seen;
    // Panels listen as well as the main window, so a broadcast or a wrong target shows up as an
    // extra or misplaced entry.
    for (auto label : {"main", "panel-s1-notes", "panel-s1-transcript"}) {
        for (auto event : {"vt:seek-request", "vt:popout-lifecycle", "vt:add-bookmark", "vt:bookmark-colour"}) {
            f.backend->listen(label, event, [&](const vt::fw::FakeEvent& e) { seen.push_back(e); });
        }
    }
    for (const auto& c : cases) {
        const std::string window = c["window"];
        seen.clear();
        Answer a = f.call(window, "popout_emit", c["args"]);
        // Events are collected up to here, for refusals too, so that an empty list really means
        // that nothing was forwarded.
        f.backend->drain();
        if (c.contains("error")) {
            EXPECT_EQ(a.error, c["error"].get<std::string>()) << c.dump();
            EXPECT_TRUE(seen.empty()) << "a refusal forwards nothing: " << c.dump();
        } else {
            EXPECT_TRUE(a.kind == Answer::Kind::Json && a.json.is_null()) << a.error;
            ASSERT_EQ(seen.size(), 1u) << c.dump();
            EXPECT_EQ(seen[0].window, "main");
            EXPECT_EQ(seen[0].event, c["delivered"]["event"].get<std::string>());
            EXPECT_EQ(seen[0].payload, c["delivered"]["payload"]);
        }
    }
}

TEST(PopoutEmit, StampsTheRealSenderAndReachesMainOnly) {
    vt_test::AppFixture f({"panel-s1-notes", "panel-s1-transcript"});
    std::vector<vt::fw::FakeEvent> seen;
    for (auto label : {"main", "panel-s1-notes", "panel-s1-transcript"}) {
        f.backend->listen(label, "vt:seek-request", [&](const vt::fw::FakeEvent& e) { seen.push_back(e); });
    }
    // The payload claims to come from "main". The relay must overwrite that with the calling
    // window's label and leave t as it was.
    Answer a = f.call("panel-s1-notes", "popout_emit",
                      {{"event", "vt:seek-request"}, {"payload", {{"sourceLabel", "main"}, {"t", 5}}}});
    EXPECT_TRUE(a.kind == Answer::Kind::Json && a.json.is_null()) << a.error;
    f.backend->drain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, "main");
    EXPECT_EQ(seen[0].payload, (Json{{"sourceLabel", "panel-s1-notes"}, {"t", 5}}));
}
