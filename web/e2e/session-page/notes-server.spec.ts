// The session page's shared documents on a real collaboration server (testing/collab-server):
// the app built with the server's placeholders (the captioner suite's build, shared with it), and
// a Node peer that reads what the server holds.
import { openDocumentPeer } from "../../../testing/collab-server/doc-client.ts";
import { test } from "../captioner/captioner-fixtures.ts";
import { addProNotesOrder, DELIVERED_NOTES } from "../../../testing/fake-service/features/orders.ts";
import { viewerShown } from "../session-files/support.ts";
import { addMediaSession, dockPlaybackBar, expect, settled, signInAs, spacedWords, STUDENT } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const PARAGRAPHS = { names: { fragments: ["default"] } };

test("the quiz's add-to-notes puts the card into the session's notes document", async ({ page, open, fakeService, collab }, testInfo) => {
  const session = addMediaSession(fakeService, { id: "quizzed", title: "Cell division", words: spacedWords(6) });
  session.uploads[0]!.quiz = [
    { question: "What splits one cell into two?", answer: "Mitosis <in four phases> & cytokinesis." },
    { question: "Which phase comes first?", answer: "Prophase." },
  ];
  await signInAs(page, fakeService, STUDENT.email);
  await page.setViewportSize({ width: 1280, height: 800 });
  await open(page, "/session/quizzed");
  await viewerShown(page);
  await dockPlaybackBar(page);
  await page.getByTestId("playback-bar-frame").getByRole("button", { name: "Settings" }).press("Enter");
  await page.getByRole("menuitemcheckbox", { name: "Quiz" }).click();
  await page.keyboard.press("Escape");
  const quiz = page.getByRole("group", { name: "Quiz" });
  await expect(quiz.getByText("What splits one cell into two?", { exact: true })).toBeVisible();

  await quiz.getByRole("button", { name: "Add to notes" }).click();
  await expect(page.getByText("Added to your notes")).toBeVisible();
  const notes = page.getByRole("region", { name: "Personal notes panel" }).locator(".tiptap");
  await expect(notes.locator("strong")).toHaveText("What splits one cell into two?");
  await expect(notes).toContainText("Mitosis <in four phases> & cytokinesis.");
  await page.screenshot({ path: testInfo.outputPath("quiz-added-light.png") });
  await page.evaluate(() => document.documentElement.classList.add("dark"));
  await settled(page);
  await page.screenshot({ path: testInfo.outputPath("quiz-added-dark.png") });

  // What the server holds: the question in bold, then the answer, each a paragraph of its own,
  // the answer's markup characters kept as text.
  const peer = await openDocumentPeer({ url: collab.url, name: "quizzed", token: collab.token, ...PARAGRAPHS });
  try {
    await expect
      .poll(() => peer.read().fragments.default)
      .toMatch(/<paragraph><bold>What splits one cell into two\?<\/bold><\/paragraph><paragraph>Mitosis <in four phases> & cytokinesis\.<\/paragraph>$/);
  } finally {
    await peer.close();
  }
});

test("a delivered order's notes seed the read-only professional notes through the server, once", async ({ page, open, fakeService, collab }, testInfo) => {
  const session = addMediaSession(fakeService, { id: "delivered", title: "Cell division", words: spacedWords(6) });
  const order = addProNotesOrder(fakeService.state, "delivered", "completed");
  order.notes = DELIVERED_NOTES;
  session.orders.push({ id: order.id, orderType: "pro-notes", orderStatus: "completed", createdAt: order.createdAt, noteTakerId: null });
  await signInAs(page, fakeService, STUDENT.email);
  await page.setViewportSize({ width: 1280, height: 800 });
  await open(page, "/session/delivered");
  await viewerShown(page);

  const tile = page.locator(".vt-tile-body[data-panel='proNotes']");
  await expect(tile.getByRole("heading", { name: "Cell division" })).toBeVisible();
  await expect(tile.locator("strong")).toHaveText("four");
  await expect(tile.getByRole("listitem")).toHaveText("Prophase");
  await expect(tile.locator(".tiptap")).toHaveAttribute("contenteditable", "false");
  await page.screenshot({ path: testInfo.outputPath("pro-notes-seeded-light.png") });
  await page.evaluate(() => document.documentElement.classList.add("dark"));
  await settled(page);
  await page.screenshot({ path: testInfo.outputPath("pro-notes-seeded-dark.png") });

  const peer = await openDocumentPeer({ url: collab.url, name: "delivered-ProNotes", token: collab.token, names: { maps: ["vt-seed"], fragments: ["default"] } });
  try {
    await expect.poll(() => peer.read().maps["vt-seed"]).toEqual({ seeded: true });
    expect(peer.read().fragments.default).toContain("<heading level=\"2\">Cell division</heading>");
  } finally {
    await peer.close();
  }

  // A second opening finds the document seeded: no second download, no second copy.
  await page.reload();
  await viewerShown(page);
  await expect(tile.getByRole("heading", { name: "Cell division" })).toHaveCount(1);
  await expect(tile.getByRole("listitem")).toHaveCount(1);
  expect(fakeService.requests().filter((request) => request.path === `/self/orders/${order.id}/download`)).toHaveLength(1);
});
