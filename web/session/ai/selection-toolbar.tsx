// The floating toolbar over a text selection on a surface (transcript, notes, professional notes,
// document): define, simplify, writing tools, read aloud, copy, add to notes and bookmark.
// Each action shows only when its handler is given.
import { BookmarkPlusIcon, BookOpenIcon, CopyIcon, NotebookPenIcon, SparklesIcon, Volume2Icon } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";
import { AiResultDialog, type AiResult } from "./ai-result-dialog.tsx";
import { isAbort, type AiTextToolsApi } from "./ai-text-tools.ts";
import { definitionCopyText, definitionNotesHtml, HIDE_DELAY_MS, nextToolbarIndex, paragraphHtml, placeToolbar, selectionKind, surfaceAround, type Box, type SelectionSurface } from "./selection-rules.ts";
import { useSingleRequest } from "./use-single-request.ts";
import { WritingToolsPopover } from "./writing-tools-popover.tsx";

const log = createLogger("SelectionToolbar");

export interface SelectionToolbarProps {
  containerRef: RefObject<HTMLElement | null>;
  /** Given HTML; answers whether it was inserted. */
  onAddToNotes?: (html: string) => boolean;
  addToNotesDisabled?: boolean;
  onBookmark?: () => void;
  onDefine?: AiTextToolsApi["define"];
  onSimplify?: AiTextToolsApi["simplify"];
  onRewrite?: AiTextToolsApi["rewrite"];
  onProofread?: AiTextToolsApi["proofread"];
  onReplaceSelection?: (text: string) => void;
  handleReadAloud?: (text: string) => void;
}

interface Shown {
  text: string;
  surface: SelectionSurface;
  /** The selection's box, in viewport coordinates when it was made. */
  box: Box;
}

const BUTTON_SELECTOR = "[data-toolbar-button]";

export function SelectionToolbar(props: SelectionToolbarProps) {
  const { t } = useTranslation();
  const { containerRef } = props;
  const [shown, setShown] = useState<Shown | null>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [result, setResult] = useState<AiResult | null>(null);
  const toolbarRef = useRef<HTMLDivElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const returnFocus = useRef<HTMLElement | null>(null);
  const request = useSingleRequest();
  // Read by the selection listener without re-subscribing on every change.
  const keepOpen = useRef<() => boolean>(() => false);
  keepOpen.current = () => menuOpen || Boolean(toolbarRef.current?.contains(document.activeElement)) || Boolean(dialogRef.current?.contains(document.activeElement));

  const cancelHide = () => {
    if (hideTimer.current !== null) clearTimeout(hideTimer.current);
    hideTimer.current = null;
  };
  const hide = useCallback(() => {
    cancelHide();
    setShown(null);
    setMenuOpen(false);
  }, []);

  useEffect(() => {
    const onSelectionChange = () => {
      const selection = window.getSelection();
      if (!selection || selection.rangeCount === 0 || selection.isCollapsed) {
        if (hideTimer.current === null) {
          hideTimer.current = setTimeout(() => {
            hideTimer.current = null;
            if (!keepOpen.current()) setShown(null);
          }, HIDE_DELAY_MS);
        }
        return;
      }
      const text = selection.toString().trim();
      if (text === "") {
        if (!keepOpen.current()) hide();
        return;
      }
      const range = selection.getRangeAt(0);
      const container = containerRef.current;
      if (!container || !container.contains(range.commonAncestorContainer)) return;
      const surface = surfaceAround(range.commonAncestorContainer);
      if (!surface) {
        if (!keepOpen.current()) hide();
        return;
      }
      cancelHide();
      const rect = range.getBoundingClientRect();
      setShown({ text, surface, box: { left: rect.left, top: rect.top, width: rect.width } });
    };
    document.addEventListener("selectionchange", onSelectionChange);
    return () => {
      document.removeEventListener("selectionchange", onSelectionChange);
      cancelHide();
    };
  }, [containerRef, hide]);

  // Placed once its width is known.
  useLayoutEffect(() => {
    const container = containerRef.current;
    const toolbar = toolbarRef.current;
    if (!shown || !container || !toolbar) {
      setPosition(null);
      return;
    }
    const box = container.getBoundingClientRect();
    setPosition(placeToolbar(shown.box, { left: box.left, top: box.top, width: box.width }, toolbar.offsetWidth));
  }, [shown, containerRef]);

  const buttons = () => [...(toolbarRef.current?.querySelectorAll<HTMLElement>(BUTTON_SELECTOR) ?? [])];

  // Mod+Backslash: into the toolbar, remembering where focus was.
  useEffect(() => {
    if (!shown) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "\\" || !(event.ctrlKey || event.metaKey) || event.altKey) return;
      const first = buttons()[0];
      if (!first) return;
      event.preventDefault();
      if (!toolbarRef.current?.contains(document.activeElement)) returnFocus.current = document.activeElement as HTMLElement | null;
      first.focus();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [shown]);

  const onToolbarKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      hide();
      returnFocus.current?.focus();
      returnFocus.current = null;
      return;
    }
    const list = buttons();
    const next = nextToolbarIndex(event.key, event.shiftKey, list.indexOf(document.activeElement as HTMLElement), list.length);
    if (next === null) return;
    event.preventDefault();
    list[next]!.focus();
  };

  const clearSelection = () => {
    window.getSelection()?.removeAllRanges();
    hide();
  };

  /** Every add of this toolbar: one toast for its outcome. */
  const addToNotes = (html: string): boolean => {
    if (!props.onAddToNotes) return false;
    if (props.addToNotesDisabled) {
      toast.error(t("session.openNotesFirst"));
      return false;
    }
    if (!props.onAddToNotes(html)) {
      toast.error(t("session.notesNotReady"));
      return false;
    }
    toast.success(t("session.addedToNotes"));
    return true;
  };

  /** A rewritten, corrected or simplified text: replaces the selection in the notes, else added. */
  const commit = (text: string, surface: SelectionSurface): boolean => {
    let used: boolean;
    if (surface === "personal-notes" && props.onReplaceSelection) {
      props.onReplaceSelection(text);
      used = true;
    } else {
      used = addToNotes(paragraphHtml(text));
    }
    if (used) clearSelection();
    return used;
  };

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      toast.success(t("session.copiedToClipboard"));
    } catch (error) {
      log.warn("Failed to copy the selection", error);
    }
  };

  const runDefine = (word: string) => {
    const define = props.onDefine!;
    setResult({ tool: "define", phase: "processing" });
    request.start(async (signal, live) => {
      try {
        const definition = await define(word, signal);
        if (live()) setResult({ tool: "define", phase: "done", definition });
      } catch (error) {
        if (isAbort(error, signal) || !live()) return;
        log.warn("Failed to define selected text", error);
        toast.error(t("aiTools.requestFailed"));
        setResult(null);
      }
    });
  };

  const runSimplify = (text: string) => {
    const simplify = props.onSimplify!;
    setResult({ tool: "simplify", phase: "processing", text: "" });
    request.start(async (signal, live) => {
      try {
        const answer = await simplify(text, (soFar) => live() && setResult({ tool: "simplify", phase: "streaming", text: soFar }), signal);
        if (live()) setResult({ tool: "simplify", phase: "done", text: answer.simplifiedText });
      } catch (error) {
        if (isAbort(error, signal) || !live()) return;
        log.warn("Failed to simplify selected text", error);
        toast.error(t("aiTools.requestFailed"));
        setResult(null);
      }
    });
  };

  // What the dialog acts on stays as it was when it opened, whatever the selection does meanwhile.
  const dialogSource = useRef<Shown | null>(null);
  const openDialog = (run: (text: string) => void) => {
    if (!shown) return;
    dialogSource.current = shown;
    run(shown.text);
  };
  const closeDialog = () => {
    request.abort();
    setResult(null);
  };

  const takeResult = () => {
    const source = dialogSource.current;
    if (!result || result.phase !== "done" || !source) return;
    if (result.tool === "define") addToNotes(definitionNotesHtml(result.definition));
    else if (commit(result.text, source.surface)) closeDialog();
  };

  const dialog = (
    <AiResultDialog
      result={result}
      contentRef={dialogRef}
      onClose={closeDialog}
      onRegenerate={() => {
        const source = dialogSource.current;
        if (source && result) (result.tool === "define" ? runDefine : runSimplify)(source.text);
      }}
      onCopy={() => {
        if (result?.phase !== "done") return;
        void copy(result.tool === "define" ? definitionCopyText(result.definition) : result.text);
      }}
      onUse={takeResult}
    />
  );

  if (!shown) return dialog;

  const { text, surface } = shown;
  const showDefine = Boolean(props.onDefine) && selectionKind(text) === "word";
  const showWritingTools = (surface === "personal-notes" || surface === "document") && Boolean(props.onRewrite || props.onProofread);
  const showAddToNotes = surface !== "personal-notes" && Boolean(props.onAddToNotes);
  const aiShown = showDefine || Boolean(props.onSimplify) || showWritingTools || Boolean(props.handleReadAloud);

  const action = (label: string, icon: ReactNode, onClick: () => void, extra: Record<string, unknown> = {}) => (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={label} data-toolbar-button="" onClick={onClick} {...extra}>
          {icon}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );

  return (
    <>
      <div
        ref={toolbarRef}
        role="toolbar"
        aria-label={t("session.textSelectionToolbar")}
        data-slot="selection-toolbar"
        data-surface-kind={surface}
        className="absolute z-30 flex items-center gap-0.5 rounded-lg border border-border bg-popover p-1 text-popover-foreground shadow-lg"
        style={position ? { left: position.left, top: position.top } : { left: 0, top: 0, visibility: "hidden" }}
        // Pressing on it keeps the selection.
        onMouseDown={(event) => event.preventDefault()}
        onKeyDown={onToolbarKeyDown}
      >
        {showDefine && action(t("aiTools.define"), <BookOpenIcon aria-hidden />, () => openDialog(runDefine))}
        {props.onSimplify && action(t("aiTools.simplify"), <SparklesIcon aria-hidden />, () => openDialog(runSimplify))}
        {showWritingTools && (
          <WritingToolsPopover
            selectedText={text}
            open={menuOpen}
            onOpenChange={setMenuOpen}
            onRewrite={props.onRewrite}
            onProofread={props.onProofread}
            onCommit={(result) => commit(result, surface)}
            triggerProps={{ "data-toolbar-button": "" }}
          />
        )}
        {props.handleReadAloud && action(t("session.readAloud"), <Volume2Icon aria-hidden />, () => props.handleReadAloud!(text))}
        {aiShown && <div role="separator" aria-orientation="vertical" className="mx-0.5 h-5 w-px bg-border" />}
        {action(t("session.copyBookmarkText"), <CopyIcon aria-hidden />, () => {
          void copy(text);
          clearSelection();
        })}
        {showAddToNotes &&
          action(
            props.addToNotesDisabled ? t("session.openNotesFirst") : t("session.addToNotes"),
            <NotebookPenIcon aria-hidden />,
            () => {
              if (addToNotes(paragraphHtml(text))) clearSelection();
            },
            props.addToNotesDisabled ? { "aria-disabled": true, className: "opacity-50" } : {},
          )}
        {props.onBookmark &&
          action(t("session.addBookmark"), <BookmarkPlusIcon aria-hidden />, () => {
            props.onBookmark!();
            clearSelection();
          })}
      </div>
      {dialog}
    </>
  );
}
