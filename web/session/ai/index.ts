export { AiTextTools, definitionList, isAbort, REWRITE_TONES, toDefinition, type AiTextToolsApi, type Definition, type OnChunk, type RewriteTone } from "./ai-text-tools.ts";
export { SelectionToolbar, type SelectionToolbarProps } from "./selection-toolbar.tsx";
export { WritingToolsPopover, type WritingToolsPopoverProps } from "./writing-tools-popover.tsx";
