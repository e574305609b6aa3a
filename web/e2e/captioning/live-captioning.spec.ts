// The captioning hook against the fake speech-to-text socket, with Chromium's fake microphone.
import type { Page } from "@playwright/test";
import type { SocketAction, SocketLogEntry } from "../../../testing/fake-service/features/captions.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "./captioning-fixtures.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

const status = (page: Page) => page.getByTestId("status");
const toggle = (page: Page) => page.getByRole("button", { name: "Toggle captioning" });
const captionToasts = (page: Page) => page.locator("[data-sonner-toast]").filter({ hasText: "Live captioning" });

test.describe("live captioning over the speech-to-text socket", () => {
  test("streams valid chunks with the query in order, stops with 1000, and takes a new token per start", async ({ page, openCaptioning, stt }) => {
    await openCaptioning(page, { role: "stt", lang: "fr" });
    await toggle(page).click();
    await expect(status(page)).toHaveText("active");
    await expect.poll(() => stt.log().connections[0]?.validChunks ?? 0).toBeGreaterThanOrEqual(3);

    const first = stt.log().connections[0]!;
    expect(first.query.map(([key]) => key)).toEqual(["token", "include_timestamps", "audio_format", "commit_strategy", "language_code", "vad_silence_threshold_secs"]);
    expect(first.query.slice(1)).toEqual([
      ["include_timestamps", "true"],
      ["audio_format", "pcm_16000"],
      ["commit_strategy", "vad"],
      ["language_code", "fr"],
      ["vad_silence_threshold_secs", "1.5"],
    ]);

    await toggle(page).click();
    await expect(status(page)).toHaveText("idle");
    await expect.poll(() => stt.log().connections[0]!.log.at(-1)).toMatchObject({ kind: "close", by: "client", code: 1000, reason: "Session ended" });
    const chunks = first.log.filter((entry): entry is Extract<SocketLogEntry, { kind: "chunk" }> => entry.kind === "chunk");
    expect(chunks.length).toBe(first.chunks);
    for (const chunk of chunks) expect(chunk).toMatchObject({ valid: true, bytes: 8192, keys: ["message_type", "audio_base_64", "sample_rate"], sampleRate: 16000 });

    await toggle(page).click();
    await expect(status(page)).toHaveText("active");
    const { connections, issuedTokens } = stt.log();
    expect(connections).toHaveLength(2);
    expect(new Set(issuedTokens).size).toBe(2);
    expect(connections.map((connection) => connection.token)).toEqual(issuedTokens);
    expect(stt.log().rejected).toEqual([]);
  });

  test("with automatic detection the address has no language_code key", async ({ page, openCaptioning, stt }) => {
    await openCaptioning(page, { role: "stt" });
    await toggle(page).click();
    await expect(status(page)).toHaveText("active");
    expect(stt.log().connections[0]!.query.map(([key]) => key)).toEqual(["token", "include_timestamps", "audio_format", "commit_strategy", "vad_silence_threshold_secs"]);
  });

  test("shows partials and committed blocks; ignores the plain transcript and text that is not JSON", async ({ page, openCaptioning, stt }) => {
    await openCaptioning(page, { role: "stt" });
    await toggle(page).click();
    await expect(status(page)).toHaveText("active");
    stt.inject({ send: { message_type: "partial_transcript", text: "Good morn" } });
    await expect(page.getByTestId("partial")).toHaveText("Good morn");
    stt.inject({ raw: "this is not JSON" });
    stt.inject({ send: { message_type: "committed_transcript", text: "Plain form" } });
    stt.inject({ send: { message_type: "committed_transcript_with_timestamps", text: "Good morning everyone." } });
    await expect(page.getByTestId("blocks").locator("p")).toHaveText(["Good morning everyone."]);
    await expect(status(page)).toHaveText("active");
    await expect(captionToasts(page)).toHaveCount(0);
  });

  const endings: [string, SocketAction, string][] = [
    ["quota_exceeded with its error", { send: { message_type: "quota_exceeded", error: "Monthly limit" } }, "Live captioning: Monthly limit"],
    ["session_time_limit_exceeded without error", { send: { message_type: "session_time_limit_exceeded" } }, "Live captioning: session_time_limit_exceeded"],
    ["close 1011 with a reason", { close: { code: 1011, reason: "overloaded" } }, "Live captioning: Connection closed: overloaded"],
    ["close 4001 without a reason", { close: { code: 4001 } }, "Live captioning: Connection closed: 4001"],
  ];
  for (const [name, action, toast] of endings) {
    test(`${name} ends captioning with one toast and no reconnection`, async ({ page, openCaptioning, stt }) => {
      await openCaptioning(page, { role: "stt" });
      await toggle(page).click();
      await expect(status(page)).toHaveText("active");
      stt.inject(action);
      await expect(captionToasts(page)).toHaveText([toast]);
      await expect(status(page)).toHaveText("idle");
      await expect.poll(() => stt.log().connections[0]!.open).toBe(false);
      expect(stt.log().connections).toHaveLength(1);
    });
  }

  test("a 1000 close from the service raises nothing", async ({ page, openCaptioning, stt }) => {
    await openCaptioning(page, { role: "stt" });
    await toggle(page).click();
    await expect(status(page)).toHaveText("active");
    stt.inject({ close: { code: 1000, reason: "bye" } });
    await expect.poll(() => stt.log().connections[0]!.open).toBe(false);
    await toggle(page).click();
    await expect(status(page)).toHaveText("idle");
    await expect(captionToasts(page)).toHaveCount(0);
    expect(stt.log().connections).toHaveLength(1);
  });

  test("a stop while the token is on its way opens no socket; the next start uses its own token", async ({ page, openCaptioning, stt, fakeService }) => {
    fakeService.addFault({ path: "/self/tokens/live-captioning", delayMs: 1_500, times: 1 });
    await openCaptioning(page, { role: "stt" });
    await toggle(page).click();
    await expect(status(page)).toHaveText("connecting");
    await toggle(page).click();
    await expect(status(page)).toHaveText("idle");
    await expect.poll(() => stt.log().issuedTokens.length).toBe(1);

    await toggle(page).click();
    await expect(status(page)).toHaveText("active");
    const { connections, issuedTokens } = stt.log();
    expect(connections.map((connection) => connection.token)).toEqual([issuedTokens[1]]);
    expect(await page.evaluate(() => (window as unknown as { __vtCaptioning: { toggles: boolean[] } }).__vtCaptioning.toggles)).toEqual([true, false, true]);
  });

  test("pausing the recording while connecting cancels the start", async ({ page, openCaptioning, stt }) => {
    stt.setScript({ sessionStarted: "never" });
    await openCaptioning(page, { role: "stt" });
    await toggle(page).click();
    await expect.poll(() => stt.log().connections.length).toBe(1);
    await expect(status(page)).toHaveText("connecting");
    await page.getByRole("button", { name: "Pause recording" }).click();
    await expect(status(page)).toHaveText("idle");
    await expect.poll(() => stt.log().connections[0]!.log.at(-1)).toMatchObject({ kind: "close", code: 1000, reason: "Session ended" });
  });
});
