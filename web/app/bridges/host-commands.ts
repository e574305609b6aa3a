// The framework commands and events the bridges use, named in one place.
export const HOST_COMMANDS = {
  openUrl: "plugin:opener|open_url",
  minimize: "plugin:window|minimize",
  toggleMaximize: "plugin:window|toggle_maximize",
  close: "plugin:window|close",
  isDecorated: "plugin:window|is_decorated",
  isMaximized: "plugin:window|is_maximized",
  setZoom: "plugin:webview|set_webview_zoom",
  currentDeepLinks: "plugin:deep-link|get_current",
} as const;

export const HOST_EVENTS = {
  windowResized: "window://resized",
  deepLinks: "deep-link://new-url",
} as const;
