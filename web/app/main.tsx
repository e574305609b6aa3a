// Entry of the web interface. The missing-settings report runs before any module
// that reads the build configuration is evaluated; importing start.tsx then evaluates
// app-config.ts, which stops loading with "Missing required environment variable: ..." when
// the API base URL is absent.
import "./ui/kit.css";
import { reportMissingBuildSettings } from "./core/build-settings.ts";

reportMissingBuildSettings();

const { start } = await import("./start.tsx");
start();
