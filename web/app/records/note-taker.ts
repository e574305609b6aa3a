// Note-taker records, validated; the sessions API fetches them. Fields named "text or
// null" accept an absent key as null.
import { z } from "zod";

const nullableText = z
  .string()
  .nullish()
  .transform((value) => value ?? null);

/** An assigned note-taking task. */
export const calendarTaskSchema = z.object({
  id: z.string(),
  name: nullableText,
  status: nullableText,
  start_time: nullableText,
  end_time: nullableText,
  service_type: nullableText,
  updated_at: z.string(),
});
export type CalendarTask = z.output<typeof calendarTaskSchema>;

/** What a session's note-taking booking says. */
export const noteTakerInfoSchema = z.object({
  name: nullableText,
  start_time: nullableText,
  end_time: nullableText,
  tz: nullableText,
  service_type: nullableText,
  courseCode: nullableText,
  college: nullableText,
  courseName: nullableText,
});
export type NoteTakerInfo = z.output<typeof noteTakerInfoSchema>;
