// Links meant for a new window (target "_blank", or Control/Shift held) to the web, mail or
// telephone open in the user's default application instead of the web view, which refuses new
// windows and foreign navigation.
(function () {
  "use strict";
  const host = window.__VT_DESKTOP__;
  if (!host || window.top !== window) return;
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  // Bubble phase on the window, so a click the page cancelled is left alone.
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const start = e.target instanceof Element ? e.target : null;
    const a = start && start.closest("a[href]");
    if (!a) return;
    const newWindow = (a.getAttribute("target") || "").toLowerCase() === "_blank" || e.ctrlKey || e.shiftKey;
    if (!newWindow) return;
    let url;
    try {
      url = new URL(a.href, document.baseURI);
    } catch (_) {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    e.preventDefault();
    host.invoke("plugin:opener|open_url", { url: url.href }).catch(function (err) {
      console.warn("[desktop host] cannot open " + url.href + ":", err);
    });
  });
})();
