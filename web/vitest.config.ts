import { defineConfig, mergeConfig } from "vitest/config";
import { unitWorkers } from "./e2e/support/workers.ts";
import viteConfig from "./vite.config.ts";

// Every *.test.ts(x) anywhere under web/ runs under happy-dom, except the Playwright suite in e2e/.
export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: "happy-dom",
      // Worker threads start faster than child processes; most of a file's time is its start.
      pool: "threads",
      maxWorkers: unitWorkers(),
      setupFiles: ["./vitest.setup.ts"],
      // Bounds for a loaded machine, not expectations of speed: a test ends when its work does.
      testTimeout: 60_000,
      hookTimeout: 60_000,
      include: ["**/*.test.{ts,tsx}"],
      exclude: ["**/node_modules/**", "dist/**", "e2e/**", "test-results/**"],
      // A loopback API base so that modules reading appConfig load in unit tests.
      env: { VITE_API_BASE_URL: "http://127.0.0.1:9/api" },
      restoreMocks: true,
      unstubGlobals: true,
      unstubEnvs: true,
    },
  }),
);
