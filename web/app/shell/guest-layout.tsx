import { Outlet } from "@tanstack/react-router";
import { MAIN_CONTENT_ID } from "../ui/focus.ts";
import { WindowChromeStrip } from "./window-chrome.tsx";

export function GuestLayout() {
  return (
    <>
      <WindowChromeStrip />
      <div id={MAIN_CONTENT_ID} tabIndex={-1} className="h-screen overflow-auto outline-none">
        <Outlet />
      </div>
    </>
  );
}
