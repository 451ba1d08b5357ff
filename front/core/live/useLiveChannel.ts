// Opens a live channel for as long as the calling component is shown.
import { useCallback, useEffect, useRef, useState } from "react";
import { LiveChannel, type LiveChannelOptions, type LiveMessage } from "./LiveChannel";

export interface UseLiveChannelResult {
  isConnected: boolean;
  send: (message: Record<string, unknown>) => void;
  reconnect: () => void;
}

export function useLiveChannel(options: LiveChannelOptions): UseLiveChannelResult {
  const [isConnected, setConnected] = useState(false);
  const channel = useRef<LiveChannel | null>(null);
  const latest = useRef(options);
  latest.current = options;
  const enabled = options.enabled ?? true;

  useEffect(() => {
    const instance = new LiveChannel({
      enabled,
      onMessage: (m: LiveMessage) => latest.current.onMessage(m),
      onError: (e) => latest.current.onError?.(e),
      onConnect: () => latest.current.onConnect?.(),
      onDisconnect: () => latest.current.onDisconnect?.(),
      onConnectedChange: setConnected,
    });
    channel.current = instance;
    return () => {
      instance.dispose();
      channel.current = null;
    };
    // The channel is created once; `enabled` is applied by the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    channel.current?.setEnabled(enabled);
  }, [enabled]);

  const send = useCallback((message: Record<string, unknown>) => {
    if (channel.current) channel.current.send(message);
    else console.warn("WebSocket: Cannot send message, not connected");
  }, []);
  const reconnect = useCallback(() => channel.current?.reconnect(), []);

  return { isConnected, send, reconnect };
}
