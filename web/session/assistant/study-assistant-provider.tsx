// The study assistant's conversation: connection, microphone, agent voice, messages and status,
// for the panel below it. Timers belong to the provider and end with the conversation.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createLogger } from "../../app/core/logger.ts";
import { shouldSwitchInputDevice } from "../../recording/audio/preferred-input-device.ts";
import { useAudioInputDevices } from "../../recording/audio/use-audio-input-devices.ts";
import {
  AGENT_VOLUME,
  END_OF_SPEECH_MS,
  HEARD_SCORE,
  messagesOf,
  METER_INTERVAL_MS,
  NO_MIC_INPUT_MS,
  outputLevelOf,
  readDisclaimerHidden,
  SETTLE_MS,
  SPEECH_END_SCORE,
  SPEECH_START_SCORE,
  THINKING_CLEAR_MS,
  THINKING_SPEECH_MS,
  userVolumeOf,
  writeDisclaimerHidden,
  writeTalkPreference,
  type AssistantMessage,
} from "./assistant-rules.ts";
import { createConversation, type AssistantConversation } from "./conversation.ts";

const log = createLogger("StudyAssistant");

export type ConnectionStatus = "idle" | "connecting" | "connected" | "disconnected";
export type AgentMode = "idle" | "speaking" | "listening";

export interface AgentVoice {
  voiceId: string;
  name: string;
  description?: string;
  accents?: string[];
}

export interface AgentVoices {
  voices: AgentVoice[];
  defaultVoiceId: string | null;
}

/** Catalog keys of the panel's error texts. */
export type AssistantError =
  | "session.studyAssistantMicUnavailable"
  | "session.studyAssistantNoMicInput"
  | "session.studyAssistantConnectFailed"
  | "session.studyAssistantConnectionLost";

export interface StudyAssistantProviderProps {
  active: boolean;
  onGetToken?: () => Promise<string>;
  onGetVoices?: () => Promise<AgentVoices>;
  onPreviewVoice?: (voiceId: string) => string | Promise<string>;
  displayLanguageName: string;
  preferredVoiceId?: string | null;
  children: ReactNode;
}

export interface StudyAssistantState {
  messages: AssistantMessage[];
  textInput: string;
  status: ConnectionStatus;
  error: AssistantError | null;
  thinking: boolean;
  agentMode: AgentMode;
  userAudio: boolean;
  agentCanTalk: boolean;
  userVolume: number;
  voices: AgentVoice[];
  selectedVoiceId: string | null;
  defaultVoiceId: string | null;
  voicesLoading: boolean;
  voicePickerOpen: boolean;
  devices: MediaDeviceInfo[];
  selectedDeviceId: string;
  micSettingsOpen: boolean;
  disclaimerShown: boolean;
  displayLanguageName: string;
  onPreviewVoice?: (voiceId: string) => string | Promise<string>;
}

export interface StudyAssistantActions {
  startSession(textOnly: boolean): Promise<void>;
  endSession(): void;
  returnToIdle(): void;
  toggleAgentVoice(): void;
  toggleUserAudio(): void;
  sendMessage(): void;
  sendUserActivity(): void;
  dismissDisclaimer(): void;
  changeInputDevice(deviceId: string): void;
  getOrbOutputVolume(): number;
  setTextInput(text: string): void;
  setSelectedVoiceId(voiceId: string): void;
  setVoicePickerOpen(open: boolean): void;
  setMicSettingsOpen(open: boolean): void;
}

type Context = StudyAssistantState & StudyAssistantActions;

const StudyAssistantContext = createContext<Context | null>(null);

export function useStudyAssistantContext(): Context {
  const context = useContext(StudyAssistantContext);
  if (!context) throw new Error("useStudyAssistantContext must be used within a StudyAssistantProvider");
  return context;
}

type Timer = ReturnType<typeof setTimeout>;

export function StudyAssistantProvider(props: StudyAssistantProviderProps) {
  const { active, onGetToken, onGetVoices, preferredVoiceId } = props;
  const [messages, setMessages] = useState<AssistantMessage[]>([]);
  const [textInput, setTextInput] = useState("");
  const [status, setStatus] = useState<ConnectionStatus>("idle");
  const [error, setError] = useState<AssistantError | null>(null);
  const [thinking, setThinking] = useState(false);
  const [agentMode, setAgentMode] = useState<AgentMode>("idle");
  const [userAudio, setUserAudioState] = useState(false);
  const [agentCanTalk, setAgentCanTalkState] = useState(true);
  const [userVolume, setUserVolume] = useState(0);
  const [voices, setVoices] = useState<AgentVoice[]>([]);
  const [selectedVoiceId, setSelectedVoiceId] = useState<string | null>(null);
  const [defaultVoiceId, setDefaultVoiceId] = useState<string | null>(null);
  const [voicesLoading, setVoicesLoading] = useState(false);
  const [voicePickerOpen, setVoicePickerOpen] = useState(false);
  const [micSettingsOpen, setMicSettingsOpen] = useState(false);
  const [disclaimerShown, setDisclaimerShown] = useState(() => !readDisclaimerHidden());

  const inputs = useAudioInputDevices({ enabled: active && status !== "connected" });

  const conversation = useRef<AssistantConversation | null>(null);
  const generation = useRef(0);
  const userAudioRef = useRef(false);
  const agentCanTalkRef = useRef(true);
  const heard = useRef(false);
  const speechStart = useRef<number | null>(null);
  const speechLength = useRef(0);
  const timers = useRef<{ noInput?: Timer; endOfSpeech?: Timer; thinking?: Timer; settle?: Timer; meter?: ReturnType<typeof setInterval> }>({});
  const selected = useRef({ voiceId: selectedVoiceId, deviceId: inputs.selectedDeviceId, reported: inputs.reportedDefaultDeviceId });
  selected.current = { voiceId: selectedVoiceId, deviceId: inputs.selectedDeviceId, reported: inputs.reportedDefaultDeviceId };

  const setUserAudio = (on: boolean) => {
    userAudioRef.current = on;
    setUserAudioState(on);
  };
  const setAgentCanTalk = (on: boolean) => {
    agentCanTalkRef.current = on;
    setAgentCanTalkState(on);
  };

  const clear = (name: keyof typeof timers.current) => {
    const timer = timers.current[name];
    if (timer !== undefined) (name === "meter" ? clearInterval : clearTimeout)(timer);
    delete timers.current[name];
  };
  const stopMeter = useCallback(() => {
    clear("meter");
    setUserVolume(0);
  }, []);
  const startMeter = useCallback(() => {
    clear("meter");
    timers.current.meter = setInterval(() => {
      const current = conversation.current;
      if (!current) return;
      try {
        setUserVolume(userVolumeOf(current.getInputByteFrequencyData()));
      } catch {
        setUserVolume(0);
      }
    }, METER_INTERVAL_MS);
  }, []);
  const clearThinking = useCallback(() => {
    clear("thinking");
    setThinking(false);
  }, []);
  const thinkFor = useCallback(() => {
    clear("thinking");
    setThinking(true);
    timers.current.thinking = setTimeout(() => {
      delete timers.current.thinking;
      setThinking(false);
    }, THINKING_CLEAR_MS);
  }, []);
  const stopTimers = useCallback(() => {
    for (const name of ["noInput", "endOfSpeech", "thinking", "settle", "meter"] as const) clear(name);
    speechStart.current = null;
    setThinking(false);
    setUserVolume(0);
  }, []);

  const finish = useCallback(() => {
    generation.current += 1;
    const current = conversation.current;
    conversation.current = null;
    if (current) void current.endSession().catch((failure: unknown) => log.warn("Failed to end session", failure));
    stopTimers();
    userAudioRef.current = false;
    setUserAudioState(false);
    setTextInput("");
  }, [stopTimers]);

  const endSession = useCallback(() => {
    finish();
    setStatus("disconnected");
  }, [finish]);

  const returnToIdle = useCallback(() => {
    finish();
    setStatus("idle");
    setMessages([]);
    setError(null);
    setAgentMode("idle");
  }, [finish]);

  // Voices, while active.
  useEffect(() => {
    if (!active || !onGetVoices) return;
    let live = true;
    setVoicesLoading(true);
    onGetVoices()
      .then((answer) => {
        if (!live) return;
        const list = Array.isArray(answer?.voices) ? answer.voices : [];
        setVoices(list);
        setDefaultVoiceId(answer?.defaultVoiceId ?? null);
        const preferred = list.find((voice) => voice.voiceId === preferredVoiceId);
        setSelectedVoiceId(preferred ? preferred.voiceId : (answer?.defaultVoiceId ?? list[0]?.voiceId ?? null));
      })
      .catch((failure: unknown) => {
        if (live) log.warn("Failed to load voices", failure);
      })
      .finally(() => {
        if (live) setVoicesLoading(false);
      });
    return () => {
      live = false;
    };
  }, [active, onGetVoices, preferredVoiceId]);

  // The microphone message follows the device list.
  const micUnavailable = inputs.status === "unavailable" || (inputs.status === "ready" && inputs.devices.length === 0);
  useEffect(() => {
    if (!active || status === "connected") return;
    if (micUnavailable) setError((current) => current ?? "session.studyAssistantMicUnavailable");
    else setError((current) => (current === "session.studyAssistantMicUnavailable" ? null : current));
  }, [active, micUnavailable, status]);

  // An inactive panel has no conversation; one that goes away ends its own.
  useEffect(() => {
    if (!active) returnToIdle();
  }, [active, returnToIdle]);
  useEffect(() => () => finish(), [finish]);

  const onVadScore = useCallback(
    (score: number) => {
      if (score > HEARD_SCORE) {
        heard.current = true;
        clear("noInput");
      }
      if (!userAudioRef.current) return;
      if (score >= SPEECH_START_SCORE) {
        clear("endOfSpeech");
        if (speechStart.current === null) speechStart.current = Date.now();
      } else if (score <= SPEECH_END_SCORE && speechStart.current !== null && timers.current.endOfSpeech === undefined) {
        speechLength.current = Date.now() - speechStart.current;
        timers.current.endOfSpeech = setTimeout(() => {
          delete timers.current.endOfSpeech;
          speechStart.current = null;
          if (speechLength.current >= THINKING_SPEECH_MS) thinkFor();
        }, END_OF_SPEECH_MS);
      }
    },
    [thinkFor],
  );

  const startSession = useCallback(
    async (textOnly: boolean) => {
      if (!onGetToken) return;
      finish();
      const mine = generation.current;
      setMessages([]);
      setError(null);
      setStatus("connecting");
      setAgentMode("idle");
      heard.current = false;
      if (textOnly) {
        setAgentCanTalk(false);
        setUserAudio(false);
      }
      const { voiceId, deviceId } = selected.current;
      try {
        const token = await onGetToken();
        if (mine !== generation.current) return;
        const started = await createConversation({
          conversationToken: token,
          connectionType: "webrtc",
          ...(deviceId ? { inputDeviceId: deviceId } : {}),
          ...(voiceId ? { overrides: { tts: { voiceId } } } : {}),
          onConnect: () => {
            if (mine !== generation.current) return;
            log.info("Connected");
            setStatus("connected");
            if (!textOnly) {
              clear("noInput");
              timers.current.noInput = setTimeout(() => {
                delete timers.current.noInput;
                if (heard.current) return;
                log.warn("no microphone input detected since connecting");
                if (userAudioRef.current) setError("session.studyAssistantNoMicInput");
              }, NO_MIC_INPUT_MS);
            }
          },
          onDisconnect: () => {
            if (mine !== generation.current) return;
            log.info("Disconnected");
            setStatus("disconnected");
            stopTimers();
          },
          onError: (message) => {
            if (mine !== generation.current) return;
            log.error("Session error", message);
            setStatus("disconnected");
            setError("session.studyAssistantConnectionLost");
            stopTimers();
          },
          onMessage: ({ source, message }) => {
            if (mine !== generation.current) return;
            const lines = messagesOf(source, message);
            if (lines.length === 0) return;
            setMessages((current) => [...current, ...lines]);
            if (source === "user") setThinking(true);
            else clearThinking();
          },
          onModeChange: ({ mode }) => {
            if (mine !== generation.current) return;
            setAgentMode(mode === "speaking" ? "speaking" : "listening");
            if (mode === "speaking") clearThinking();
          },
          onVadScore: ({ vadScore }) => {
            if (mine === generation.current) onVadScore(vadScore);
          },
        });
        if (mine !== generation.current) {
          void started.endSession().catch(() => {});
          return;
        }
        conversation.current = started;
        timers.current.settle = setTimeout(() => {
          delete timers.current.settle;
          if (mine !== generation.current || conversation.current !== started) return;
          if (textOnly) {
            started.setMicMuted(true);
          } else {
            started.setMicMuted(false);
            const { deviceId: chosen, reported } = selected.current;
            if (shouldSwitchInputDevice(chosen, reported) && started.changeInputDevice) {
              started.changeInputDevice({ inputDeviceId: chosen }).then(
                () => log.info("Switched to preferred input device"),
                (failure: unknown) => log.warn("Failed to switch input device", failure),
              );
            }
            setUserAudio(true);
            startMeter();
          }
          started.setVolume({ volume: agentCanTalkRef.current ? AGENT_VOLUME : 0 });
        }, SETTLE_MS);
      } catch (failure) {
        if (mine !== generation.current) return;
        log.error("Failed to start session", failure);
        setError("session.studyAssistantConnectFailed");
        setStatus("disconnected");
      }
    },
    [onGetToken, finish, stopTimers, clearThinking, onVadScore, startMeter],
  );

  const toggleAgentVoice = useCallback(() => {
    const talk = !agentCanTalkRef.current;
    setAgentCanTalk(talk);
    conversation.current?.setVolume({ volume: talk ? AGENT_VOLUME : 0 });
    writeTalkPreference(talk);
  }, []);

  const toggleUserAudio = useCallback(() => {
    const on = !userAudioRef.current;
    setUserAudio(on);
    conversation.current?.setMicMuted(!on);
    if (on) startMeter();
    else stopMeter();
  }, [startMeter, stopMeter]);

  const sendMessage = useCallback(() => {
    const text = textInput.trim();
    const current = conversation.current;
    if (text === "" || !current) return;
    current.sendUserMessage(text);
    setMessages((list) => [...list, { role: "user", text }]);
    setTextInput("");
    setThinking(true);
  }, [textInput]);

  const sendUserActivity = useCallback(() => conversation.current?.sendUserActivity(), []);

  const dismissDisclaimer = useCallback(() => {
    setDisclaimerShown(false);
    writeDisclaimerHidden();
  }, []);

  const { selectDevice } = inputs;
  const changeInputDevice = useCallback(
    (deviceId: string) => {
      selectDevice(deviceId);
      const current = conversation.current;
      if (current?.changeInputDevice) {
        current.changeInputDevice({ inputDeviceId: deviceId }).catch((failure: unknown) => log.warn("Failed to switch input device mid-conversation", failure));
      }
    },
    [selectDevice],
  );

  const getOrbOutputVolume = useCallback(() => {
    const current = conversation.current;
    return current ? outputLevelOf(() => current.getOutputByteFrequencyData()) : 0;
  }, []);

  const value = useMemo<Context>(
    () => ({
      messages,
      textInput,
      status,
      error,
      thinking,
      agentMode,
      userAudio,
      agentCanTalk,
      userVolume,
      voices,
      selectedVoiceId,
      defaultVoiceId,
      voicesLoading,
      voicePickerOpen,
      devices: inputs.devices,
      selectedDeviceId: inputs.selectedDeviceId,
      micSettingsOpen,
      disclaimerShown,
      displayLanguageName: props.displayLanguageName,
      onPreviewVoice: props.onPreviewVoice,
      startSession,
      endSession,
      returnToIdle,
      toggleAgentVoice,
      toggleUserAudio,
      sendMessage,
      sendUserActivity,
      dismissDisclaimer,
      changeInputDevice,
      getOrbOutputVolume,
      setTextInput,
      setSelectedVoiceId,
      setVoicePickerOpen,
      setMicSettingsOpen,
    }),
    [
      messages, textInput, status, error, thinking, agentMode, userAudio, agentCanTalk, userVolume, voices, selectedVoiceId, defaultVoiceId, voicesLoading, voicePickerOpen,
      inputs.devices, inputs.selectedDeviceId, micSettingsOpen, disclaimerShown, props.displayLanguageName, props.onPreviewVoice,
      startSession, endSession, returnToIdle, toggleAgentVoice, toggleUserAudio, sendMessage, sendUserActivity, dismissDisclaimer, changeInputDevice, getOrbOutputVolume,
    ],
  );
  return <StudyAssistantContext.Provider value={value}>{props.children}</StudyAssistantContext.Provider>;
}
