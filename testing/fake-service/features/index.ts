// Every feature the fake service plays. A later issue adds its endpoints as one file in this
// folder (for example features/auth.ts for sign-in) and lists it here.
import type { Feature } from "../feature.ts";
import { aiTextFeature } from "./ai-text.ts";
import { assistantFeature } from "./assistant.ts";
import { authFeature } from "./auth.ts";
import { captionsFeature } from "./captions.ts";
import { foldersFeature } from "./folders.ts";
import { ordersFeature } from "./orders.ts";
import { podiumsFeature } from "./podiums.ts";
import { selfFeature } from "./self.ts";
import { bookmarksFeature } from "./bookmarks.ts";
import { demoMediaFeature } from "./demo-media.ts";
import { sessionsFeature } from "./sessions.ts";
import { slidesFeature } from "./slides.ts";
import { uploadsFeature } from "./uploads.ts";
import { voicesFeature } from "./voices.ts";

export const FEATURES: readonly Feature[] = [
  authFeature,
  selfFeature,
  sessionsFeature,
  foldersFeature,
  uploadsFeature,
  voicesFeature,
  bookmarksFeature,
  ordersFeature,
  captionsFeature,
  demoMediaFeature,
  aiTextFeature,
  podiumsFeature,
  slidesFeature,
  assistantFeature,
];
