// The fake service for the host's real-window tests (desktop/tests/realhost), steered over its
// standard streams so the native suite needs no HTTP client:
//   node --import tsx real-host/service.ts [--media NAME]...   (from testing/)
// It starts the demo library on free loopback ports, makes the named test media first (so a
// player never waits on ffmpeg), then prints one JSON line with its origins:
//   {"ready":true,"api":…,"origin":…,"storage":…,"parts":…}
// and answers each JSON line it reads with one JSON line:
//   {"op":"uploads"}                     the multipart uploads assembled so far, oldest first
//   {"op":"write","uploadId":…,"path":…} writes that upload's assembled bytes to the path
//   {"op":"requests"}                    the API request log (method, path, status, body)
// It ends when its input closes, so a test that dies leaves no service behind.
import { writeFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { parseArgs } from "node:util";
import { startFakeService } from "../fake-service/index.ts";
import { MEDIA_FILES, mediaFile, type MediaName } from "../media/index.ts";

type Command = { op?: unknown; uploadId?: unknown; path?: unknown };

const { values } = parseArgs({ options: { media: { type: "string", multiple: true, default: [] } }, strict: true });
for (const name of values.media) {
  if (!(name in MEDIA_FILES)) throw new Error(`unknown test media ${name}`);
  await mediaFile(name as MediaName);
}

const service = await startFakeService({
  port: 0,
  seed: "demo",
  // The desktop window's own origin, which the loopback rule does not cover.
  allowOrigins: ["vantrel-app://localhost"],
  printRequests: false,
});

function assembledUploads() {
  const out = [];
  for (const session of service.state.sessions) {
    for (const upload of session.uploads) {
      const stats = service.parts.stats(upload.id);
      if (stats.assembled === null) continue;
      out.push({
        uploadId: upload.id,
        sessionId: session.id,
        sessionTitle: session.title,
        title: upload.title,
        type: upload.type,
        mimeType: upload.mimeType,
        duration: upload.duration,
        sizeBytes: stats.assembled.length,
        sha256: stats.sha256,
        completions: stats.completions,
      });
    }
  }
  return out;
}

function answer(command: Command): unknown {
  switch (command.op) {
    case "uploads":
      return { uploads: assembledUploads() };
    case "write": {
      const assembled = typeof command.uploadId === "string" ? service.parts.stats(command.uploadId).assembled : null;
      if (assembled === null || typeof command.path !== "string") return { ok: false, error: "no such assembled upload" };
      writeFileSync(command.path, assembled);
      return { ok: true, sizeBytes: assembled.length };
    }
    case "requests":
      return { requests: service.requests().map(({ method, path, status, body }) => ({ method, path, status, body })) };
    default:
      return { ok: false, error: `unknown op ${String(command.op)}` };
  }
}

process.stdout.write(`${JSON.stringify({ ready: true, api: service.apiBaseUrl, origin: service.origin, storage: service.storage.origin, parts: service.parts.origin })}\n`);

const lines = createInterface({ input: process.stdin });
lines.on("line", (line) => {
  let reply: unknown;
  try {
    reply = answer(JSON.parse(line) as Command);
  } catch (error) {
    reply = { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  process.stdout.write(`${JSON.stringify(reply)}\n`);
});
lines.on("close", () => {
  void service.stop().then(() => process.exit(0));
});
