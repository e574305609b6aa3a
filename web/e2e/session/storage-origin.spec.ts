// The fake service's storage origin as the browser meets it: presigned URLs that play and seek
// in <audio> through byte ranges, CORS that lets a page read the length and range headers, the
// switch that leaves Content-Length out, and URLs that expire.
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { expect, test } from "../support/fixtures.ts";

async function presignedUrl(service: FakeService, uploadId: string): Promise<string> {
  const token = service.state.issueTokens("user-student").accessToken;
  const answer = await fetch(`${service.apiBaseUrl}/self/uploads/${uploadId}/get-presigned-url`, { headers: { Authorization: `Bearer ${token}` } });
  return ((await answer.json()) as { data: string }).data;
}

test("a storage URL plays and seeks in <audio> through range requests", async ({ page, openApp, fakeService }) => {
  await openApp("/e2e/session/layout.html");
  const url = await presignedUrl(fakeService, "upload-1");
  fakeService.storage.clearRequests();
  const seen = await page.evaluate(async (src) => {
    const audio = new Audio();
    audio.muted = true;
    audio.preload = "auto";
    audio.src = src;
    await new Promise((resolve, reject) => {
      audio.onloadedmetadata = resolve;
      audio.onerror = () => reject(new Error(`media error ${audio.error?.code}`));
    });
    audio.currentTime = 15;
    await new Promise((resolve) => (audio.onseeked = resolve));
    await audio.play();
    await new Promise((resolve) => (audio.ontimeupdate = () => audio.currentTime > 15.2 && resolve(null)));
    audio.pause();
    return { duration: audio.duration, time: audio.currentTime };
  }, url);
  expect(seen.duration).toBeGreaterThan(19);
  expect(seen.time).toBeGreaterThan(15);
  const ranged = fakeService.storage.requests().filter((request) => request.range !== null);
  expect(ranged.length).toBeGreaterThan(0);
  expect(ranged.every((request) => request.status === 206)).toBe(true);
});

test("a page reads the range headers, and expired or forged URLs are refused", async ({ page, openApp, fakeService }) => {
  await openApp("/e2e/session/layout.html");
  const url = await presignedUrl(fakeService, "upload-1");
  const read = (src: string, range?: string) =>
    page.evaluate(
      async ([address, header]) => {
        const response = await fetch(address!, header ? { headers: { Range: header } } : {});
        const body = await response.arrayBuffer();
        return { status: response.status, length: response.headers.get("Content-Length"), range: response.headers.get("Content-Range"), bytes: body.byteLength };
      },
      [src, range] as const,
    );
  const whole = await read(url);
  expect(whole).toMatchObject({ status: 200, range: null });
  expect(Number(whole.length)).toBe(whole.bytes);
  expect(await read(url, "bytes=100-199")).toEqual({ status: 206, length: "100", range: `bytes 100-199/${whole.bytes}`, bytes: 100 });
  expect(await read(url, `bytes=${whole.bytes}-`)).toMatchObject({ status: 416, range: `bytes */${whole.bytes}` });

  fakeService.storage.omitContentLength(true);
  expect(await read(url)).toEqual({ status: 200, length: null, range: null, bytes: whole.bytes });
  fakeService.storage.omitContentLength(false);

  expect((await read(url.replace(/signature=[0-9a-f]/, "signature=x"))).status).toBe(403);
  expect((await read(url.replace("uploads%2Fupload-1", "uploads%2Fws-private-upload"))).status).toBe(403);
  fakeService.state.setNow(Date.now() + 16 * 60 * 1000);
  expect((await read(url)).status).toBe(403);
});
