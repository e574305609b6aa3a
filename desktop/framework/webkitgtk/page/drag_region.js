// Elements marked with the attribute data-vt-drag-region move the window when pressed with the
// primary button, and maximise or restore it on a double click. Only the marked element itself
// reacts, so controls placed inside a drag region keep working.
(function () {
  "use strict";
  const host = window.__VT_DESKTOP__;
  if (!host || window.top !== window) return;
  const attribute = "data-vt-drag-region";
  document.addEventListener("mousedown", function (e) {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(attribute)) return;
    e.preventDefault();
    const cmd = e.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    host.invoke(cmd).catch(function (err) {
      console.warn("[desktop host] " + cmd + " failed:", err);
    });
  });
})();
