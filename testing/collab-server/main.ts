// Starts the collaboration server: `tsx collab-server/main.ts --port 0 --token SECRET`.
// Prints "collab server listening on ws://127.0.0.1:PORT/collaboration" once it listens, and
// stops on SIGTERM or SIGINT. The token may also come from VT_COLLAB_TOKEN.
import { parseArgs } from "node:util";
import { startCollabServer } from "./server.ts";

const { values } = parseArgs({
  options: { port: { type: "string", default: "1234" }, token: { type: "string" } },
});

const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`--port must be a port number, not "${values.port}"`);
  process.exit(2);
}
const token = values.token ?? process.env.VT_COLLAB_TOKEN ?? "";
if (token === "") {
  console.error("give the accepted token with --token or VT_COLLAB_TOKEN");
  process.exit(2);
}

const server = await startCollabServer({ port, token });
console.log(`collab server listening on ${server.url}`);

let stopping = false;
async function stop(): Promise<void> {
  if (stopping) return;
  stopping = true;
  await server.stop();
  process.exit(0);
}
process.on("SIGTERM", () => void stop());
process.on("SIGINT", () => void stop());
