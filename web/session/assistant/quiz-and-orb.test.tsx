// The quiz cards (moving, the answer, copy, add to notes) and the orb's numbers: the seeded
// generator against values worked out by hand, the auto volume table, manual volumes, reduced
// motion, the dark theme and the restore back-off.
import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { useDarkRoot } from "./assistant-orb.tsx";
import { autoVolumes, initialFrameState, manualVolume, petalOffsets, restoreDelayMs, RESTORE_TRIES, seededRandom, stepFrame } from "./orb-math.ts";
import { QuizCards } from "./quiz-cards.tsx";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
afterEach(cleanup);

const CARDS = [
  { question: "What is mitosis?", answer: "Cell division." },
  { question: "How many phases?", answer: "Four." },
];

describe("quiz cards", () => {
  it("moves by buttons and arrow keys, hiding the answer; both buttons are disabled for one question", () => {
    render(<QuizCards questions={CARDS} />);
    const previous = () => screen.getByRole("button", { name: "Previous question" }) as HTMLButtonElement;
    const next = () => screen.getByRole("button", { name: "Next question" }) as HTMLButtonElement;
    expect(screen.getAllByText("Question 1 of 2").length).toBeGreaterThan(0);
    expect(previous().disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Show answer" }));
    expect(screen.getByText("Cell division.")).toBeTruthy();

    const group = screen.getByRole("group", { name: "Quiz" });
    fireEvent.keyDown(group, { key: "ArrowRight" });
    expect(screen.getAllByText("Question 2 of 2").length).toBeGreaterThan(0);
    expect(screen.queryByText("Four.")).toBeNull();
    expect(next().disabled).toBe(true);
    fireEvent.keyDown(group, { key: "ArrowRight" });
    expect(screen.getByText("How many phases?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Show answer" }));
    fireEvent.keyDown(group, { key: "ArrowLeft" });
    expect(screen.getByText("What is mitosis?")).toBeTruthy();
    expect(screen.queryByText("Cell division.")).toBeNull();
    cleanup();

    render(<QuizCards questions={CARDS.slice(0, 1)} />);
    expect([previous().disabled, next().disabled]).toEqual([true, true]);
    cleanup();
    render(<QuizCards questions={[]} />);
    expect(screen.getByText("No quiz yet")).toBeTruthy();
  });

  it("copies question, empty line and answer with its toast, or the failure toast; adds the card to notes", async () => {
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error("denied"));
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText } });
    const onAddToNotes = vi.fn();
    render(<QuizCards questions={CARDS} onAddToNotes={onAddToNotes} />);
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy question and answer" })));
    expect(writeText).toHaveBeenCalledWith("What is mitosis?\n\nCell division.");
    expect(toast.success).toHaveBeenCalledWith("Copied to clipboard");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy question and answer" })));
    expect(toast.error).toHaveBeenCalledWith("Couldn't copy to clipboard");
    fireEvent.click(screen.getByRole("button", { name: "Add to notes" }));
    expect(onAddToNotes).toHaveBeenCalledWith(CARDS[0]);
  });
});

describe("orb", () => {
  it("draws the seeded generator's values as worked out by hand for seed 12345", () => {
    // s = 12345 + 0x9E3779B9 = 0x9E37A9F2; t = s ^ (s >>> 16) = 0x9E37374F; × 0x21F0AAAD, ^ >>> 15,
    // × 0x735A2D97, ^ >>> 15 gives 3283241497; the next two draws give 613117429 and 2940958500.
    const next = seededRandom(12345);
    expect([next(), next(), next()]).toEqual([3283241497 / 2 ** 32, 613117429 / 2 ** 32, 2940958500 / 2 ** 32]);
    expect(petalOffsets(12345)).toHaveLength(7);
    expect(petalOffsets(12345)[0]).toBeCloseTo((3283241497 / 2 ** 32) * 2 * Math.PI, 12);
  });

  it("follows the auto volume table at one time, and clamps manual volumes", () => {
    const time = 0.25; // t = 0.5
    const table: [Parameters<typeof autoVolumes>[0], number, number][] = [
      [null, 0, 0.3],
      ["listening", 0.55 + 0.35 * Math.sin(1.6), 0.45],
      ["talking", 0.65 + 0.22 * Math.sin(2.4), 0.75 + 0.22 * Math.sin(1.8)],
      ["thinking", 0.38 + 0.07 * Math.sin(0.35) + 0.05 * Math.sin(1.05) * Math.sin(0.185 + 1.2), 0.48 + 0.12 * Math.sin(0.525 + 0.6)],
    ];
    for (const [state, input, output] of table) {
      const volumes = autoVolumes(state, time);
      expect(volumes.input).toBeCloseTo(input, 12);
      expect(volumes.output).toBeCloseTo(output, 12);
    }
    expect([manualVolume({ manual: 2 }), manualVolume({ manual: "x" }), manualVolume({ manual: Number.NaN }), manualVolume({ manual: -1 })]).toEqual([1, 0, 0, 0]);
    // The first given source wins: manual value, then reference, then getter.
    expect(manualVolume({ ref: { current: 0.4 }, get: () => 0.9 })).toBe(0.4);
    expect(manualVolume({ get: () => 0.9 })).toBe(0.9);
    expect(manualVolume({ get: () => { throw new Error("closed"); } })).toBe(0);
  });

  it("under reduced motion shows at full opacity with time standing; otherwise fades in and moves", () => {
    const white = { r: 1, g: 1, b: 1 };
    const start = initialFrameState(white, white);
    const targets = () => ({ input: 0, output: 0.3 });
    const still = stepFrame(start, { delta: 0.1, reducedMotion: true, targetColor1: white, targetColor2: white, targets });
    expect([still.uOpacity, still.uTime, still.uAnimation]).toEqual([1, 0, 0.1]);
    const moving = stepFrame(start, { delta: 0.1, reducedMotion: false, targetColor1: white, targetColor2: white, targets });
    expect(moving.uTime).toBeCloseTo(0.05, 12);
    expect(moving.uOpacity).toBeCloseTo(0.2, 12);
    expect(moving.uOutputVolume).toBeCloseTo(0.06, 12);
    expect(moving.speed).toBeCloseTo(0.1 + (0.1 + (1 - 0.94 ** 2) * 0.9 - 0.1) * 0.12, 12);
  });

  it("follows the root's dark class at once", async () => {
    const { result } = renderHook(() => useDarkRoot());
    expect(result.current).toBe(false);
    await act(async () => void document.documentElement.classList.add("dark"));
    expect(result.current).toBe(true);
    await act(async () => void document.documentElement.classList.remove("dark"));
    expect(result.current).toBe(false);
  });

  it("waits 1 ms, doubling up to 5 s, for a few tries when restoring a lost context", () => {
    const waits = Array.from({ length: RESTORE_TRIES }, (_, attempt) => restoreDelayMs(attempt));
    expect(waits.slice(0, 4)).toEqual([1, 2, 4, 8]);
    expect(Math.max(...waits)).toBeLessThanOrEqual(5_000);
    expect(restoreDelayMs(20)).toBe(5_000);
  });
});
