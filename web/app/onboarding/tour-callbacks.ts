// The tour view's handlers, handed to its card (the tour library draws the card itself).
import { createContext } from "react";

export interface TourCallbacks {
  onAdvance(): void;
  onBack(): void;
  onFinish(): void;
}

export const TourCallbacksContext = createContext<TourCallbacks>({ onAdvance: () => {}, onBack: () => {}, onFinish: () => {} });
