// Before the suite: check that Chromium is there, then build the app twice with `npm run build`
// (with the API base URL placeholder, and without VITE_API_BASE_URL) into node_modules/.cache,
// and drop the harness builds of earlier runs (the first test that needs one builds it).
import { spawn } from "node:child_process";
import { existsSync, rmSync } from "node:fs";
import { API_URL_PLACEHOLDER, APP_BUILD_DIR, APP_WITHOUT_API_BUILD_DIR, CHROMIUM_PATH, HARNESS_BUILD_ROOT, WEB_DIR } from "./paths.ts";

function npmCommand(args: string[]): [string, string[]] {
  const npmCli = process.env.npm_execpath;
  return npmCli && npmCli.endsWith(".js") ? [process.execPath, [npmCli, ...args]] : ["npm", args];
}

function build(outDir: string, apiBaseUrl: string): Promise<void> {
  // "--mode e2e" keeps a developer's .env.production out; an empty value counts as missing.
  const [command, args] = npmCommand(["run", "build", "--", "--mode", "e2e", "--outDir", outDir, "--emptyOutDir", "--logLevel", "warn"]);
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, {
      cwd: WEB_DIR,
      env: { ...process.env, VITE_API_BASE_URL: apiBaseUrl, VITE_COLLAB_SERVER_URL: "", VITE_WEB_BASE_URL: "" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("error", reject);
    child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`npm run build for ${outDir} failed (${code}):\n${output}`))));
  });
}

export default async function globalSetup(): Promise<void> {
  if (!existsSync(CHROMIUM_PATH)) {
    throw new Error(`Chromium is not at ${CHROMIUM_PATH}: install Debian's package (apt-get install chromium) or set VT_CHROMIUM.`);
  }
  rmSync(HARNESS_BUILD_ROOT, { recursive: true, force: true });
  // One after the other: Vite refuses two builds of one project at the same time.
  await build(APP_BUILD_DIR, API_URL_PLACEHOLDER);
  await build(APP_WITHOUT_API_BUILD_DIR, "");
}
