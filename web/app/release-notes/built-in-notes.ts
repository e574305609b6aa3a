// The release notes delivered with this build, newest first (parsed by parse.ts).
export const BUILT_IN_RELEASE_NOTES = `# Vantrel release notes

## Unreleased

## v2.1.0 - September 9, 2026

### Recording and capture
- **Pick a window to record** from the source list, with a live thumbnail of each screen and window.
- **Microphone level meter** while you record, so a muted input shows before the lecture starts.
- **Recordings survive a crash**: the last written fragment stays playable and is offered for upload at the next start.

### Refinements
- **Faster start**: the dashboard draws before your folders finish loading.
- **Clearer upload progress** with the remaining time of each recording.
- **Keyboard shortcuts** for the sidebar, search and settings are listed in the help menu.

### Bug Fixes
- **Paused recordings** no longer lose their elapsed time when the window is resized.
- **Sign-out** now waits for a running upload to pause before it clears local data.
- **Date formats** chosen in the settings now apply to every list at once.

## v2.0.0 - August 17, 2026

Vantrel 2.0 is our largest release yet: a new home for your lectures, rebuilt from the recorder up.

Every session now opens in one workspace with its transcript, notes, documents and study tools side by side, and any panel can move to a window of its own.

Instructors can run a live session from the podium while students follow along with captions in real time.

Thank you to everyone who tested the previews and sent us their notes.

### Introducing Podium
The podium is a new page for instructors: start a live session for a shared folder, and the recording, captions and transcript are ready for every member of the folder when it ends.

Students who join see the captions as they are spoken, and can bookmark moments to come back to.

### Study tools
- **Study assistant**: ask questions about a lecture and get answers that point to the moment in the recording.
- **Quizzes** generated from the transcript, with explanations for every answer.
- **Flash summaries** of each session on the dashboard.

### Notes and accessibility
- **Collaborative notes** that several people can edit at once.
- **Read aloud** any note or transcript with a choice of reading voices.
- **Maths input** for formulas in notes.
- **Larger text and bullet styles** in the reading settings.

### Recording and capture
- **Screen recording** with system audio and microphone. _desktop app only_
- **Bookmarks** while you record, kept with the session.
- **Recording recovery** for recordings interrupted by a lost connection.

### Sharing and collaboration
- **Shared folders** with viewers and collaborators.
- **Bulk invites** from a spreadsheet of e-mail addresses.
- **Archive** sessions and folders you no longer need, and restore them later.

### Live captioning
- **Live captions** for sessions in progress, with a note-taker review step.
- **Caption exports** as caption documents and plain text.

### Refinements
- **New look** with a dark theme that follows your system.
- **Eight languages** for the whole interface.
- **Export notes** as DOCX or PDF.
`;
