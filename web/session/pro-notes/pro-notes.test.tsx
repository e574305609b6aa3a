// Professional notes: amounts, the order dialog's views and flows, the orders requests against
// the fake service (quote-as-order, refusal while an order stands, guards, encoded ids) and the
// seed chain of delivered notes.
import "../../i18n/index.ts";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { addProNotesOrder, DELIVERED_NOTES, ordersData } from "../../../testing/fake-service/features/orders.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { signInAs, startWorkspaceService, WORKSPACE_SESSIONS, type FakeService } from "../testing/workspace-service.ts";
import { fetchLegacyProNotes } from "./legacy-seed.ts";
import { formatAmount, organisationTurnaroundHours } from "./order-terms.ts";
import { downloadOrderNotes, listOrders, quoteForUpload, requestOrder } from "./pro-notes-api.ts";
import { ProNotesDialog, type ProNotesDialogProps, type ProNotesQuote } from "./pro-notes-dialog.tsx";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let service: FakeService;
beforeAll(async () => {
  service = await startWorkspaceService();
});
afterAll(() => service.stop());
beforeEach(async () => {
  service.reset();
  capturedLogs.length = 0;
  await signInAs(service);
});
afterEach(cleanup);

const VIDEO_UPLOAD = "ws-video-upload";
const quote = (fields: Partial<ProNotesQuote> = {}): ProNotesQuote => ({ totalAmount: 1000, unitAmount: 3000, currency: "usd", alreadyPlaced: false, ...fields });

function openDialog(props: Partial<ProNotesDialogProps> = {}) {
  const all: ProNotesDialogProps = {
    open: true,
    onOpenChange: vi.fn(),
    sessionTitle: "Cell division",
    duration: 20 * 60_000,
    isOrganisationUser: false,
    organisationTurnaroundHours: null,
    existingOrder: "none",
    onGetQuote: vi.fn(async () => quote()),
    onConfirmOrder: vi.fn(async () => {}),
    ...props,
  };
  const view = render(<ProNotesDialog {...all} />);
  return { ...all, view, rerender: (next: Partial<ProNotesDialogProps>) => view.rerender(<ProNotesDialog {...all} {...next} />) };
}

const turnaroundButton = (hours: 24 | 48) => screen.getByRole("button", { name: new RegExp(`^${hours} hours`) });
const pressed = (hours: 24 | 48) => turnaroundButton(hours).getAttribute("aria-pressed");

describe("amounts", () => {
  it.each([
    [99900, "eur", "€999"],
    [1999, "cad", "CA$19.99"],
    [700, "chf", "CHF 7"],
    [5000, "usd", "$50"],
    [1250, "USD", "$12.50"],
    [99, "gbp", "£0.99"],
  ])("%i %s is %s", (amount, currency, shown) => {
    expect(formatAmount(amount, currency)).toBe(shown);
  });

  it("reads the organisation's turnaround only when it is a number", () => {
    const user = (summary_notes: unknown) => ({ meta: { korrinthAdmin: { userId: "k", user_type: "student", services: { summary_notes } } } }) as never;
    expect(organisationTurnaroundHours(user({ turnaround_time: 12 }))).toBe(12);
    expect(organisationTurnaroundHours(user({}))).toBeNull();
    expect(organisationTurnaroundHours(user({ turnaround_time: "12" }))).toBeNull();
    expect(organisationTurnaroundHours(null)).toBeNull();
  });
});

describe("order dialog", () => {
  it("an organisation's 12 h turnaround selects 24 h, disables 48 h and says so; without a setting either can be chosen", async () => {
    openDialog({ isOrganisationUser: true, organisationTurnaroundHours: 12 });
    expect(pressed(24)).toBe("true");
    expect((turnaroundButton(48) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(/Turnaround time \(set by your organization\)/)).toBeTruthy();
    expect(screen.getByText("Paid by Organization")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Place Order" })).toBeTruthy();
    cleanup();

    const free = openDialog({ isOrganisationUser: true, organisationTurnaroundHours: null });
    expect(screen.queryByText(/set by your organization/)).toBeNull();
    expect(pressed(48)).toBe("true");
    fireEvent.click(turnaroundButton(24));
    expect(pressed(24)).toBe("true");
    expect(screen.getAllByText("Delivered within 24 hours").length).toBeGreaterThan(0);
    // An organisation order is quoted only when placed, for the chosen turnaround.
    expect(free.onGetQuote).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Place Order" }));
    await screen.findByText("Order placed!");
    expect(free.onGetQuote).toHaveBeenCalledWith("24hours");
    expect(free.onConfirmOrder).toHaveBeenCalledTimes(1);
  });

  it("shows the quote's lines, and the minimum charge in the quote's currency for a total of 50 or less", async () => {
    openDialog({ onGetQuote: vi.fn(async () => quote({ totalAmount: 40, unitAmount: 1999, currency: "eur" })) });
    const panel = await waitFor(() => {
      const found = document.querySelector("[data-slot='pro-notes-quote']");
      expect(found).not.toBeNull();
      return found!;
    });
    expect(panel.textContent).toContain("Orders have a minimum charge of €0.50.");
    expect(panel.textContent).toContain("Cost: €19.99 per hour × 20:00");
    expect(panel.textContent).toContain("Subtotal: €0.40 EUR");
    // With a quote the turnaround is no longer chosen.
    expect(screen.queryByText("Turnaround time")).toBeNull();
    cleanup();
    openDialog({ onGetQuote: vi.fn(async () => quote({ totalAmount: 51 })) });
    await waitFor(() => expect(document.querySelector("[data-slot='pro-notes-quote']")).not.toBeNull());
    expect(screen.queryByText(/minimum charge/)).toBeNull();
  });

  it.each([
    ["delivered", "Your notes are ready"],
    ["blocking", "Already requested"],
  ] as const)("an order state of %s shows %s and asks for no quote", (existingOrder, title) => {
    const dialog = openDialog({ existingOrder });
    expect(screen.getByText(title)).toBeTruthy();
    expect(dialog.onGetQuote).not.toHaveBeenCalled();
  });

  it("Confirm & Pay places the order; a failure shows the error line; closing resets the dialog", async () => {
    const onConfirmOrder = vi.fn().mockRejectedValueOnce(new Error("card declined")).mockResolvedValue(undefined);
    const dialog = openDialog({ onConfirmOrder });
    const pay = await screen.findByRole("button", { name: "Confirm & Pay" });
    await waitFor(() => expect((pay as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(pay);
    expect((await screen.findByRole("alert")).textContent).toBe("We couldn't place your order. Please try again.");
    expect(messagesAt("warn")).toContain("Failed to confirm personal pro notes order");
    fireEvent.click(screen.getByRole("button", { name: "Confirm & Pay" }));
    await screen.findByText("Order placed!");
    expect(screen.getByText("Delivered within 48 hours")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(dialog.onOpenChange).toHaveBeenCalledWith(false);
    dialog.rerender({ open: false });
    dialog.rerender({ open: true });
    // A new opening: the form again, and a new quote.
    await screen.findByRole("button", { name: "Confirm & Pay" });
    expect(screen.queryByText("Order placed!")).toBeNull();
    await waitFor(() => expect(dialog.onGetQuote).toHaveBeenCalledTimes(2));
  });

  it("a failed quote leaves the form without a price and confirming disabled", async () => {
    openDialog({ onGetQuote: vi.fn(async () => Promise.reject(new Error("offline"))) });
    await waitFor(() => expect(messagesAt("warn")).toContain("Failed to get pro notes quote"));
    expect((screen.getByRole("button", { name: "Confirm & Pay" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(/You will be charged after placing the order/)).toBeTruthy();
  });
});

describe("orders on the service", () => {
  const posts = () => service.requests().filter((request) => request.method === "POST" && request.path === "/self/orders");

  it("opening for an individual makes exactly one POST; a second opening while that order is live shows Already requested", async () => {
    const onGetQuote = quoteForUpload(VIDEO_UPLOAD);
    const first = openDialog({ onGetQuote });
    await screen.findByText(/Subtotal: \$/);
    expect(posts()).toHaveLength(1);
    expect(posts()[0]!.body).toEqual({ orderType: "pro-notes", uploadId: VIDEO_UPLOAD, turnaroundTime: "48hours" });
    first.view.unmount();

    // The service now holds a live order for the upload: the POST is refused, the standing order answers.
    const placed = ordersData(service.state).orders.find((order) => order.uploadId === VIDEO_UPLOAD)!;
    placed.orderStatus = "pending-task-creation";
    openDialog({ onGetQuote });
    await screen.findByText("Already requested");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(posts()).toHaveLength(2);
    expect(messagesAt("info")).toContain("The order request failed, but an order already stands for this recording");
  });

  it("passes the payment fields beside the order, and fails with the POST's error when nothing stands", async () => {
    const placed = await requestOrder(VIDEO_UPLOAD, "24hours");
    expect(placed).toMatchObject({ clientSecret: `pi_${placed.order.id}_secret`, paymentIntentId: `pi_${placed.order.id}`, ephemeralKey: `ek_${placed.order.id}`, alreadyPlaced: false });
    expect(placed.order).toMatchObject({ uploadId: VIDEO_UPLOAD, orderStatus: "pending-payment", orderOptions: { turnaroundTime: "24hours" } });
    expect(placed.order).not.toHaveProperty("paymentIntent");
    await expect(requestOrder("no-such-upload")).rejects.toMatchObject({ status: 404 });
    await expect(quoteForUpload(null)("48hours")).rejects.toThrow("No recording");
  });

  it("guards answers used as they come: a non-list is no orders, missing notes fail, ids are encoded", async () => {
    service.addFault({ method: "GET", path: "/self/orders", status: 200, body: { status: "success", data: { not: "a list" } }, times: 1 });
    expect(await listOrders()).toEqual([]);
    await expect(downloadOrderNotes("a/b?c")).rejects.toMatchObject({ status: 404 });
    expect(service.requests().at(-1)?.url).toBe("/self/orders/a%2Fb%3Fc/download");
  });
});

describe("seed of delivered notes", () => {
  it("downloads, parses and converts the completed order's notes; a failure gives no seed and logs", async () => {
    const order = addProNotesOrder(service.state, WORKSPACE_SESSIONS.video, "completed");
    const orders = [{ id: order.id, orderType: "pro-notes", orderStatus: "completed" }];
    // Not delivered yet: the download is refused.
    expect(await fetchLegacyProNotes(orders)).toBeNull();
    expect(messagesAt("warn").at(-1)).toMatch(new RegExp(`^Could not fetch legacy pro-notes for order ${order.id}: `));

    order.notes = DELIVERED_NOTES;
    expect(await fetchLegacyProNotes(orders)).toBe("<h2>Cell division</h2><p>Mitosis has <strong>four</strong> phases.</p><ul><li><p>Prophase</p></li></ul>");
    const convert = service.requests().find((request) => request.path === "/utils/convert-tiptap-json-to-html");
    expect(convert?.contentType).toBe("application/json");

    order.notes = "";
    const before = service.requests().length;
    expect(await fetchLegacyProNotes(orders)).toBeNull();
    // Nothing to parse: no conversion is asked for.
    expect(service.requests().slice(before).map((request) => request.path)).toEqual([`/self/orders/${order.id}/download`]);
    expect(await fetchLegacyProNotes([{ id: "x", orderType: "pro-notes", orderStatus: "in-review" }])).toBeNull();
  });
});
