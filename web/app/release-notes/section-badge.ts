import {
  AccessibilityIcon,
  CaptionsIcon,
  GraduationCapIcon,
  MicIcon,
  PresentationIcon,
  ShieldAlertIcon,
  SparklesIcon,
  UsersIcon,
  WrenchIcon,
  type LucideIcon,
} from "lucide-react";

const BADGES = new Map<string, LucideIcon>(Object.entries({
  "introducing podium": PresentationIcon,
  "study tools": GraduationCapIcon,
  "notes and accessibility": AccessibilityIcon,
  "recording and capture": MicIcon,
  "sharing and collaboration": UsersIcon,
  "live captioning": CaptionsIcon,
  refinements: WrenchIcon,
  "new features": SparklesIcon,
  improvements: WrenchIcon,
  "bug fixes": ShieldAlertIcon,
}));

/** The icon of a section's title pill; titles outside the table take the sparkles. */
export function sectionBadgeFor(title: string): LucideIcon {
  return BADGES.get(title.trim().toLowerCase()) ?? SparklesIcon;
}
