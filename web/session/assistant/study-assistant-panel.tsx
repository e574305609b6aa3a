// The study assistant's panel: the start screen, the connecting screen and the conversation
// with its voice bar or text composer.
import { BotIcon, MicIcon, SendIcon, SettingsIcon, Volume2Icon, VolumeXIcon, XIcon } from "lucide-react";
import { useEffect, useId, useRef, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { ReadingVoiceChooser } from "../../app/settings/reading-voice-chooser.tsx";
import { Button, cn, Label, ORB_COLOURS, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Textarea } from "../../app/ui/index.ts";
import { microphoneLabel } from "../../recording/audio/preferred-input-device.ts";
import { MicrophoneSettingsDialog } from "../../recording/settings/microphone-settings-dialog.tsx";
import { AssistantOrb } from "./assistant-orb.tsx";
import { useStudyAssistantContext } from "./study-assistant-provider.tsx";

const COLOURS: readonly [string, string] = [ORB_COLOURS[0], ORB_COLOURS[1]];

function StartScreen() {
  const { t } = useTranslation();
  const assistant = useStudyAssistantContext();
  const id = useId();
  const voiceButton = useRef<HTMLButtonElement>(null);
  const selectedVoice = assistant.voices.find((voice) => voice.voiceId === assistant.selectedVoiceId);
  return (
    <div className="flex h-full flex-col items-center gap-3 overflow-auto p-4 text-center">
      <div className="size-32 shrink-0">
        <AssistantOrb colors={COLOURS} />
      </div>
      <h3 className="text-base font-semibold">{t("session.studyAssistantGreeting")}</h3>
      <p className="text-sm text-muted-foreground">{t("session.studyAssistantDescription")}</p>
      {assistant.error && (
        <p role="alert" className="text-sm text-destructive">
          {t(assistant.error)}
        </p>
      )}
      {assistant.voicesLoading && <p className="text-sm text-muted-foreground">{t("session.loadingVoices")}</p>}
      {assistant.voices.length > 0 && (
        <Button ref={voiceButton} variant="outline" size="sm" onClick={() => assistant.setVoicePickerOpen(true)}>
          {t("session.assistantVoice")}: {selectedVoice?.name ?? selectedVoice?.voiceId ?? ""}
        </Button>
      )}
      {assistant.devices.length > 0 && (
        <div className="flex w-full max-w-xs flex-col items-start gap-1">
          <Label htmlFor={`${id}-mic`}>{t("session.microphone")}</Label>
          <Select value={assistant.selectedDeviceId || undefined} onValueChange={assistant.changeInputDevice}>
            <SelectTrigger id={`${id}-mic`} className="w-full">
              <SelectValue placeholder={t("recording.noMicrophoneFound")} />
            </SelectTrigger>
            <SelectContent>
              {assistant.devices.map((device) => (
                <SelectItem key={device.deviceId} value={device.deviceId}>
                  {microphoneLabel(device, t)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      )}
      <Button onClick={() => void assistant.startSession(false)} disabled={assistant.voicesLoading}>
        <MicIcon aria-hidden />
        {t("session.startVoiceConversation")}
      </Button>
      <p className="text-xs text-muted-foreground">{t("session.cantTalkRightNow")}</p>
      <Button variant="outline" onClick={() => void assistant.startSession(true)} disabled={assistant.voicesLoading}>
        {t("session.startTextConversation")}
      </Button>
      <ReadingVoiceChooser
        open={assistant.voicePickerOpen}
        onClose={() => assistant.setVoicePickerOpen(false)}
        voices={assistant.voices}
        defaultVoiceId={assistant.defaultVoiceId ?? assistant.voices[0]?.voiceId ?? ""}
        selectedVoiceId={assistant.selectedVoiceId}
        displayLanguageName={assistant.displayLanguageName}
        onConfirm={assistant.setSelectedVoiceId}
        onPreviewVoice={assistant.onPreviewVoice ? async (voiceId) => assistant.onPreviewVoice!(voiceId) : undefined}
        returnFocusRef={voiceButton}
      />
    </div>
  );
}

function orbStateOf(agentMode: string, thinking: boolean) {
  if (agentMode === "speaking") return "talking" as const;
  return thinking ? ("thinking" as const) : ("listening" as const);
}

function Conversation() {
  const { t } = useTranslation();
  const assistant = useStudyAssistantContext();
  const end = useRef<HTMLDivElement>(null);
  const connected = assistant.status === "connected";

  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [assistant.messages, assistant.thinking]);

  const onComposerKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      assistant.sendMessage();
    }
  };
  const agentToggle = (
    <Button variant="ghost" size="icon-sm" aria-label={assistant.agentCanTalk ? t("session.muteAgent") : t("session.unmuteAgent")} aria-pressed={!assistant.agentCanTalk} onClick={assistant.toggleAgentVoice}>
      {assistant.agentCanTalk ? <Volume2Icon aria-hidden /> : <VolumeXIcon aria-hidden />}
    </Button>
  );
  const micSettings = (
    <Button variant="ghost" size="icon-sm" aria-label={t("recording.recordingSettings")} onClick={() => assistant.setMicSettingsOpen(true)}>
      <SettingsIcon aria-hidden />
    </Button>
  );
  const endButton = (
    <Button variant="outline" size="sm" onClick={assistant.endSession}>
      {t("session.endConversation")}
    </Button>
  );

  return (
    <div className="flex h-full min-h-0 flex-col">
      {assistant.disclaimerShown && (
        <div className="m-2 flex items-start gap-2 rounded-md bg-muted p-2 text-xs text-muted-foreground" data-slot="ai-disclaimer">
          <p className="flex-1">{t("session.aiDisclaimer")}</p>
          <Button variant="ghost" size="icon-xs" aria-label={t("common.close")} onClick={assistant.dismissDisclaimer}>
            <XIcon aria-hidden />
          </Button>
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-auto p-3" data-slot="assistant-messages">
        <ul className="flex flex-col gap-2">
          {assistant.messages.map((message, index) => (
            <li key={index} data-role={message.role} className={cn("flex max-w-[85%] gap-2", message.role === "user" ? "self-end" : "self-start")}>
              {message.role === "agent" && <BotIcon aria-hidden className="mt-1 size-4 shrink-0 text-primary" />}
              <p className={cn("rounded-lg px-3 py-2 text-sm", message.role === "user" ? "bg-primary text-primary-foreground" : "bg-muted")}>{message.text}</p>
            </li>
          ))}
        </ul>
        {assistant.thinking && (
          <div role="status" aria-label={t("session.statusThinking")} data-slot="assistant-thinking" className="mt-2 flex gap-1 p-2">
            {[0, 1, 2].map((dot) => (
              <span key={dot} className="size-2 animate-pulse rounded-full bg-muted-foreground" style={{ animationDelay: `${dot * 150}ms` }} />
            ))}
          </div>
        )}
        {connected && !assistant.thinking && (
          <p className="mt-2 text-xs text-muted-foreground" data-slot="assistant-status">
            {assistant.agentMode === "speaking" ? t("session.statusSpeaking") : t("session.statusListening")}
          </p>
        )}
        {assistant.error && (
          <p role="alert" className="mt-2 text-sm text-destructive">
            {t(assistant.error)}
          </p>
        )}
        {assistant.status === "disconnected" && assistant.messages.length > 0 && !assistant.error && <p className="mt-2 text-sm text-muted-foreground">{t("session.conversationEnded")}</p>}
        <div ref={end} />
      </div>
      <div className="shrink-0 border-t border-border p-2" data-slot="assistant-bar">
        {!connected ? (
          <Button className="w-full" onClick={assistant.returnToIdle}>
            {t("session.restart")}
          </Button>
        ) : assistant.userAudio ? (
          <div className="flex flex-wrap items-center justify-center gap-1">
            {micSettings}
            {agentToggle}
            <div className="mx-auto size-14">
              <AssistantOrb
                colors={COLOURS}
                agentState={orbStateOf(assistant.agentMode, assistant.thinking)}
                volumeMode="manual"
                manualInput={assistant.userVolume / 10}
                getOutputVolume={assistant.getOrbOutputVolume}
              />
            </div>
            <Button variant="outline" size="sm" onClick={assistant.toggleUserAudio}>
              {t("session.switchToText")}
            </Button>
            {endButton}
          </div>
        ) : (
          <div className="flex flex-col gap-2">
            {/* In a narrow tile or window the button goes under the input rather than squeezing it. */}
            <div className="flex flex-wrap items-end justify-end gap-2">
              <Textarea
                value={assistant.textInput}
                placeholder={t("session.typeQuestion")}
                aria-label={t("session.typeQuestion")}
                rows={2}
                className="min-h-0 min-w-56 flex-1 resize-none"
                onChange={(event) => {
                  assistant.setTextInput(event.target.value);
                  assistant.sendUserActivity();
                }}
                onKeyDown={onComposerKey}
              />
              {assistant.textInput.trim() !== "" ? (
                <Button onClick={assistant.sendMessage}>
                  <SendIcon aria-hidden />
                  {t("session.send")}
                </Button>
              ) : (
                <Button variant="outline" onClick={assistant.toggleUserAudio}>
                  <MicIcon aria-hidden />
                  {t("session.startVoice")}
                </Button>
              )}
            </div>
            <div className="flex items-center gap-1">
              {micSettings}
              {agentToggle}
              <span className="flex-1" />
              {endButton}
            </div>
          </div>
        )}
      </div>
      <MicrophoneSettingsDialog
        open={assistant.micSettingsOpen}
        onOpenChange={assistant.setMicSettingsOpen}
        devices={assistant.devices}
        selectedDeviceId={assistant.selectedDeviceId}
        onDeviceChange={assistant.changeInputDevice}
      />
    </div>
  );
}

export function StudyAssistantPanel() {
  const { t } = useTranslation();
  const assistant = useStudyAssistantContext();
  return (
    <section aria-label={t("session.studyAssistantPanelLabel")} data-slot="study-assistant" data-status={assistant.status} className="h-full min-h-0">
      {assistant.status === "idle" && <StartScreen />}
      {assistant.status === "connecting" && (
        <div className="flex h-full flex-col items-center justify-center gap-3 p-4" role="status">
          <div className="size-32">
            <AssistantOrb colors={COLOURS} agentState="thinking" />
          </div>
          <p className="text-sm text-muted-foreground">{t("session.connectingToAssistant")}</p>
        </div>
      )}
      {(assistant.status === "connected" || assistant.status === "disconnected") && <Conversation />}
    </section>
  );
}
