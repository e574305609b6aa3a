// The collaboration server (testing/collab-server) as a child process of the test: started with
// a free port or a given one, stopped by its process id, and started again on the same port.
import { spawn, type ChildProcess } from "node:child_process";
import { randomUUID } from "node:crypto";
import { fileURLToPath } from "node:url";

const TESTING_DIR = fileURLToPath(new URL("../../../testing/", import.meta.url));
const LISTENING = /collab server listening on (ws:\/\/\S+)/;

export interface CollabServerProcess {
  /** "ws://127.0.0.1:PORT/collaboration" */
  readonly url: string;
  readonly port: number;
  /** The one token the server accepts. */
  readonly token: string;
  readonly pid: number;
  stop(): Promise<void>;
  /** Starts a new server on the same port (documents start empty again). */
  restart(): Promise<CollabServerProcess>;
}

function exited(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once("exit", () => resolve()));
}

export async function startCollabServerProcess(options: { port?: number; token?: string } = {}): Promise<CollabServerProcess> {
  const token = options.token ?? randomUUID();
  const child = spawn(process.execPath, ["--import", "tsx", "collab-server/main.ts", "--port", String(options.port ?? 0), "--token", token], {
    cwd: TESTING_DIR,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const url = await new Promise<string>((resolve, reject) => {
    child.stdout!.on("data", (chunk: Buffer) => {
      output += chunk.toString();
      const match = LISTENING.exec(output);
      if (match) resolve(match[1]!);
    });
    child.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`The collaboration server exited (${code}) before listening:\n${output}`)));
  });
  const pid = child.pid!;
  const port = Number(new URL(url).port);
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    process.kill(pid, "SIGTERM");
    const killer = setTimeout(() => child.exitCode === null && process.kill(pid, "SIGKILL"), 5_000);
    await exited(child);
    clearTimeout(killer);
  };
  return {
    url,
    port,
    token,
    pid,
    stop,
    restart: async () => {
      await stop();
      return startCollabServerProcess({ port, token });
    },
  };
}
