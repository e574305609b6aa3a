// Live captioning for one page: a fresh token and a new client per start, the committed blocks
// and the partial line, tags between blocks, and one toast when the service ends it.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { appConfig } from "../../app/core/app-config.ts";
import { createLogger } from "../../app/core/logger.ts";
import { errorText, RealtimeScribe } from "./realtime-scribe.ts";
import type { ScribeEvent } from "./scribe-messages.ts";
import type { ScribeConfig } from "./scribe-url.ts";

const log = createLogger("LiveCaptioning");

export interface CaptionBlock {
  text: string;
  /** Only inserted tags. */
  isTag?: true;
  elapsedSeconds?: number;
}

export interface ScribeClient {
  start(deviceId?: string): Promise<void>;
  stop(): void;
}

export type ScribeFactory = (config: ScribeConfig, onEvent: (event: ScribeEvent) => void) => ScribeClient;

const defaultScribe: ScribeFactory = (config, onEvent) => {
  const serviceUrl = appConfig.sttUrl;
  if (!serviceUrl) throw new Error("No speech-to-text service is configured (VITE_STT_URL)");
  return new RealtimeScribe(config, onEvent, { serviceUrl });
};

export interface LiveCaptioningOptions {
  /** The page's recording state; captioning runs only while it is "recording". */
  recordingState: string;
  microphoneDeviceId?: string | null;
  getToken?: () => Promise<string>;
  onCommit?: (block: CaptionBlock) => void;
  /**
   * Takes the partial line instead of `captionPartial` (which then stays empty): the text while
   * captioning is active, "" when it clears. A page that draws the line itself is then not
   * re-rendered for every partial.
   */
  onPartial?: (text: string) => void;
  languageCode?: string | null;
  getElapsedSeconds?: () => number;
  createScribe?: ScribeFactory;
}

export interface LiveCaptioning {
  liveCaptionActive: boolean;
  liveCaptionConnecting: boolean;
  showLiveCaption: boolean;
  captionBlocks: CaptionBlock[];
  captionPartial: string;
  captionScrollRef: React.RefObject<HTMLDivElement | null>;
  toggleLiveCaption: () => Promise<boolean>;
  insertCaptionerTag: (text: string) => void;
}

export function useLiveCaptioning(options: LiveCaptioningOptions): LiveCaptioning {
  const { t } = useTranslation();
  const [active, setActive] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [show, setShow] = useState(false);
  const [blocks, setBlocks] = useState<CaptionBlock[]>([]);
  const [partial, setPartial] = useState("");
  const scrollRef = useRef<HTMLDivElement | null>(null);

  // The latest options, read by callbacks that outlive a render.
  const latest = useRef(options);
  latest.current = options;
  const client = useRef<ScribeClient | null>(null);
  const activeRef = useRef(false);
  const connectingRef = useRef(false);
  // Each start and stop takes a new number; a start that finds another number was cancelled.
  const attempt = useRef(0);

  const setActiveBoth = (value: boolean) => {
    activeRef.current = value;
    setActive(value);
  };
  const setConnectingBoth = (value: boolean) => {
    connectingRef.current = value;
    setConnecting(value);
  };
  const showPartial = useCallback((text: string) => {
    const { onPartial } = latest.current;
    if (onPartial) onPartial(activeRef.current ? text : "");
    else setPartial(text);
  }, []);

  const commit = useCallback((block: CaptionBlock) => {
    setBlocks((list) => [...list, block]);
    latest.current.onCommit?.(block);
  }, []);

  const stop = useCallback(() => {
    attempt.current += 1;
    client.current?.stop();
    client.current = null;
    setActiveBoth(false);
    setConnectingBoth(false);
    showPartial("");
  }, [showPartial]);

  const start = useCallback(async (): Promise<boolean> => {
    const { getToken } = latest.current;
    if (!getToken) return false;
    const mine = ++attempt.current;
    setConnectingBoth(true);
    setShow(true);
    try {
      const token = await getToken();
      if (attempt.current !== mine) return false;
      const { languageCode, microphoneDeviceId, createScribe = defaultScribe } = latest.current;
      const scribe: ScribeClient = createScribe(
        { token, commitStrategy: "vad", vadSilenceThresholdSeconds: 1.5, ...(languageCode ? { languageCode } : {}) },
        (event) => {
          if (client.current !== scribe) return;
          onEvent(event);
        },
      );
      client.current = scribe;
      await scribe.start(microphoneDeviceId || undefined);
      return attempt.current === mine;
    } catch (error) {
      if (attempt.current !== mine) return false;
      log.warn("Failed to start live captioning", errorText(error));
      toast.error(t("toast.liveCaptioningFailed"));
      client.current?.stop();
      client.current = null;
      setConnectingBoth(false);
      setShow(false);
      return false;
    }

    function onEvent(event: ScribeEvent): void {
      switch (event.type) {
        case "session_started":
          setConnectingBoth(false);
          setActiveBoth(true);
          return;
        case "partial":
          showPartial(event.text);
          return;
        case "committed":
          commit({ text: event.text, elapsedSeconds: latest.current.getElapsedSeconds?.() });
          showPartial("");
          return;
        case "error":
          toast.error(t("toast.liveCaptioningError", { message: event.message }));
          attempt.current += 1;
          client.current?.stop();
          client.current = null;
          setActiveBoth(false);
          setConnectingBoth(false);
          return;
      }
    }
  }, [commit, showPartial, t]);

  const toggleLiveCaption = useCallback(async (): Promise<boolean> => {
    // While connecting a toggle cancels the start under way instead of making a second client.
    if (activeRef.current || connectingRef.current) {
      stop();
      return true;
    }
    return start();
  }, [start, stop]);

  const insertCaptionerTag = useCallback(
    (text: string) => {
      if (!activeRef.current) return;
      commit({ text, isTag: true, elapsedSeconds: latest.current.getElapsedSeconds?.() });
    },
    [commit],
  );

  // Leaving "recording" ends captioning, and cancels a start still under way.
  const previousState = useRef(options.recordingState);
  useEffect(() => {
    const left = previousState.current === "recording" && options.recordingState !== "recording";
    previousState.current = options.recordingState;
    if (options.recordingState === "recording") return;
    if (active || (left && connectingRef.current)) stop();
  }, [options.recordingState, active, stop]);

  useEffect(() => stop, [stop]);

  useEffect(() => {
    const element = scrollRef.current;
    if (element) element.scrollTo({ top: element.scrollHeight, behavior: "smooth" });
  }, [blocks, partial]);

  return {
    liveCaptionActive: active,
    liveCaptionConnecting: connecting,
    showLiveCaption: show,
    captionBlocks: blocks,
    captionPartial: partial,
    captionScrollRef: scrollRef,
    toggleLiveCaption,
    insertCaptionerTag,
  };
}
