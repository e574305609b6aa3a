// The fake desktop host keeps the recorder's state in Node: a reload and a relaunched browser
// context see the same active recording and settling files.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { FakeDesktopHost, FakeRecordingFiles } from "../../../testing/fake-host/index.ts";
import { expect, harnessReady, test } from "./harness-fixtures.ts";

const ask = (page: Page) =>
  page.evaluate(async () => {
    const host = (window as unknown as { __VT_DESKTOP__: { invoke(cmd: string, args?: object): Promise<unknown> } }).__VT_DESKTOP__;
    const text = (error: unknown) => (typeof error === "string" ? error : (error as Error).message);
    return [await host.invoke("screen_recording_active"), await host.invoke("probe_recording", { recordingId: "rec-a", skipDuration: true }).catch(text)];
  });

test("the recorder state survives a reload and is taken over by a relaunched context", async ({ browser, app }) => {
  const directory = mkdtempSync(join(tmpdir(), "vt-e2e-state-"));
  try {
    const files = new FakeRecordingFiles(join(directory, "recordings"));
    files.addFile("rec-a", 10);
    files.activeRecordingId = "screen-recording-live";
    files.settling.add("rec-a");
    const expected = ["screen-recording-live", "The recording is still finalizing"];

    const first = await browser.newContext();
    const host = await FakeDesktopHost.install(first, { recordings: files });
    const page = await first.newPage();
    await host.attach(page);
    await page.goto(app.url("/"));
    await harnessReady(page);
    expect(await ask(page)).toEqual(expected);
    await page.reload();
    await harnessReady(page);
    expect(await ask(page)).toEqual(expected);
    await first.close();

    const relaunched = await browser.newContext();
    const again = await FakeDesktopHost.install(relaunched, { recordings: host.recordings! });
    const next = await relaunched.newPage();
    await again.attach(next);
    await next.goto(app.url("/"));
    await harnessReady(next);
    expect(await ask(next)).toEqual(expected);
    files.settling.delete("rec-a");
    expect((await ask(next))[1]).toEqual({ durationMs: 0, fileSizeBytes: 10 });
    await relaunched.close();
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
});
