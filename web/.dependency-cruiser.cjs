// Folder layering of the interface: a folder may import its own layer and the layers below it,
// never one above, and no module may take part in an import cycle. `npm run lint:deps` checks it.
//
//   app/core, app/records, i18n          the bottom: no imports from anything else here
//   app/desktop, app/ui, app/theme, app/release-notes   the one door to the desktop host; the kit
//   app/services, app/wipe               local data and the wipe that clears it
//   app/api                              the HTTP client (tokens are handed in, see token-source.ts)
//   app/auth, app/sessions, app/stores   sign-in and shared data over the client
//   app/feedback, app/bridges, app/deep-links, app/updater, app/onboarding   notices, host-facing features, the tour
//   library, session, recording, upload, captioning, podium        the feature folders
//   app/shell, app/signin, app/profile, app/settings, app/main.tsx, app/start.tsx   screens and start-up, on top
//   (app/ui/fixture/, the kit's test page, stands on top as well)
const LAYERS = [
  ["app/core", "app/records", "i18n"],
  ["app/desktop", "app/ui", "app/theme", "app/release-notes"],
  ["app/services", "app/wipe"],
  ["app/api"],
  ["app/auth", "app/sessions", "app/stores"],
  // The reading-voice chooser lives with the settings but is opened by the session page too.
  ["app/feedback", "app/bridges", "app/deep-links", "app/updater", "app/onboarding", "app/settings/reading-voice-chooser.tsx"],
  ["library", "session", "recording", "upload", "captioning", "podium"],
  ["app/shell", "app/signin", "app/profile", "app/settings", "app/main.tsx", "app/start.tsx"],
];

const pattern = (folders) => `^(${folders.map((folder) => folder.replace(/[.]/g, "\\.")).join("|")})(/|$)`;

const upward = LAYERS.slice(0, -1).map((layer, index) => ({
  name: `no-upward-import-from-${layer[0].replace(/\//g, "-")}`,
  comment: `${layer.join(", ")} may not import a higher layer`,
  severity: "error",
  // The kit's fixture page is a test screen on top of everything.
  from: { path: pattern(layer), pathNot: "^app/ui/fixture/" },
  // A module placed in a lower layer by name stays there even inside a higher layer's folder.
  to: { path: pattern(LAYERS.slice(index + 1).flat()), pathNot: pattern(LAYERS.slice(0, index + 1).flat()) },
}));

module.exports = {
  forbidden: [
    {
      name: "no-cycle",
      comment: "Modules may not import each other in a circle",
      severity: "error",
      from: {},
      to: { circular: true },
    },
    ...upward,
    {
      name: "host-global-through-the-door",
      comment: "Only app/desktop reads the host's global; everything else goes through its index",
      severity: "error",
      from: { pathNot: "^app/desktop/" },
      to: { path: "^app/desktop/host-global\\.ts$" },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    // The test servers under ../testing are not part of the interface's layers.
    exclude: { path: "(^|/)node_modules/|^\\.\\./testing/" },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.app.json" },
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js"] },
  },
};
