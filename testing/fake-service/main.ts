// Command line of the fake service:
//   npm --prefix testing run fake-service -- [--port N] [--demo | --empty] [--allow-origin O]...
//                                            [--port-file FILE] [--part-store-file FILE]
//                                            [--storage-origin-file FILE] [--quiet]
// Prints "fake-service listening on http://127.0.0.1:PORT (API base http://127.0.0.1:PORT/api)"
// once it accepts connections; --port-file also writes the port number to FILE, --part-store-file
// the part store's origin (written first, so it is there once the port file is).
import { writeFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { SEED_PASSWORD, SEED_USERS } from "./seed.ts";
import { startFakeService } from "./service.ts";

const USAGE = `Usage: fake-service [--port N] [--demo | --empty] [--allow-origin ORIGIN]... [--port-file FILE] [--part-store-file FILE] [--storage-origin-file FILE] [--quiet]
  --port N             port on 127.0.0.1 (default 0: a free port, printed at start)
  --demo               seed a fuller demo library (default: the base seed of the tests)
  --empty              start without accounts or sessions
  --allow-origin O     also answer CORS for origin O (loopback origins always are; "*" for any)
  --port-file FILE     write the port number to FILE once listening
  --part-store-file F  write the part store's origin to F once listening
  --storage-origin-file FILE
                       write the file store's origin (where presigned URLs point) to FILE
  --quiet              do not print one line per API request`;

function main(): void {
  let parsed;
  try {
    parsed = parseArgs({
      options: {
        port: { type: "string", default: "0" },
        demo: { type: "boolean", default: false },
        empty: { type: "boolean", default: false },
        "allow-origin": { type: "string", multiple: true, default: [] },
        "port-file": { type: "string" },
        "part-store-file": { type: "string" },
        "storage-origin-file": { type: "string" },
        quiet: { type: "boolean", default: false },
        help: { type: "boolean", default: false },
      },
      strict: true,
    });
  } catch (error) {
    process.stderr.write(`${error instanceof Error ? error.message : String(error)}\n${USAGE}\n`);
    process.exit(2);
  }
  const { values } = parsed;
  if (values.help) {
    process.stdout.write(`${USAGE}\n`);
    return;
  }
  const port = Number(values.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    process.stderr.write(`--port must be 0 to 65535, not ${values.port}\n`);
    process.exit(2);
  }
  if (values.demo && values.empty) {
    process.stderr.write("--demo and --empty exclude each other\n");
    process.exit(2);
  }

  startFakeService({
    port,
    seed: values.demo ? "demo" : values.empty ? "empty" : "base",
    allowOrigins: values["allow-origin"],
    printRequests: !values.quiet,
    warnUnknownRoutes: true,
  }).then(
    (service) => {
      if (values["part-store-file"]) writeFileSync(values["part-store-file"], `${service.parts.origin}\n`);
      if (values["storage-origin-file"]) writeFileSync(values["storage-origin-file"], `${service.storage.origin}\n`);
      if (values["port-file"]) writeFileSync(values["port-file"], `${service.port}\n`);
      process.stdout.write(`fake-service listening on ${service.origin} (API base ${service.apiBaseUrl})\n`);
      process.stdout.write(`  part store on ${service.parts.origin}\n`);
      if (!values.empty) {
        process.stdout.write(`  sign in as ${Object.values(SEED_USERS).map((user) => user.email).join(", ")} with password ${SEED_PASSWORD}\n`);
      }
      const stop = () => {
        void service.stop().then(() => process.exit(0));
      };
      process.on("SIGINT", stop);
      process.on("SIGTERM", stop);
    },
    (error: unknown) => {
      process.stderr.write(`fake-service could not start: ${error instanceof Error ? error.message : String(error)}\n`);
      process.exit(1);
    },
  );
}

main();
