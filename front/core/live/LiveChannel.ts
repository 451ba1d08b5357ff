// The live-updates WebSocket: connects with the stored token, keeps a heartbeat, and reconnects
// with back-off (2, 4, 8, 16, then 30 s) for at most ten attempts in a row.
import { apiClient, type ApiClient } from "../api/ApiClient";
import { tokenStore, type TokenStore } from "../stores/TokenStore";
import { readLiveMessage, type LiveMessage } from "./messages";

export type { LiveMessage };

export const HEARTBEAT_MS = 30_000;
export const DEAD_AFTER_MS = 40_000;
export const MAX_RECONNECT_ATTEMPTS = 10;

// Socket ready states, spelled out so scripted sockets in tests need not copy the constants.
const CONNECTING = 0;
const OPEN = 1;

export interface LiveChannelOptions {
  onMessage: (message: LiveMessage) => void;
  onError?: (event: Event) => void;
  onConnect?: () => void;
  onDisconnect?: () => void;
  enabled?: boolean;
  /** Told whenever the connected flag changes. */
  onConnectedChange?: (connected: boolean) => void;
}

export interface LiveChannelDeps {
  api?: ApiClient;
  tokens?: TokenStore;
  createSocket?: (url: string) => WebSocket;
  now?: () => number;
  target?: Window;
  doc?: Document;
}

export function reconnectDelay(attempts: number): number {
  return Math.min(2000 * 2 ** attempts, 30_000);
}

export class LiveChannel {
  private socket: WebSocket | null = null;
  private connecting = false;
  private connected = false;
  private attempts = 0;
  private lastPong: number;
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private enabled: boolean;
  private readonly api: ApiClient;
  private readonly tokens: TokenStore;
  private readonly createSocket: (url: string) => WebSocket;
  private readonly now: () => number;
  private readonly target: Window;
  private readonly doc: Document;
  private disposed = false;

  constructor(
    private options: LiveChannelOptions,
    deps: LiveChannelDeps = {},
  ) {
    this.api = deps.api ?? apiClient;
    this.tokens = deps.tokens ?? tokenStore;
    this.createSocket = deps.createSocket ?? ((url) => new WebSocket(url));
    this.now = deps.now ?? Date.now;
    this.target = deps.target ?? window;
    this.doc = deps.doc ?? document;
    this.lastPong = this.now();
    this.enabled = options.enabled ?? true;
    this.doc.addEventListener("visibilitychange", this.onVisibility);
    this.target.addEventListener("online", this.onOnline);
    this.connect();
  }

  get isConnected(): boolean {
    return this.connected;
  }

  /** Replaces the handlers without touching the connection. */
  setOptions(options: LiveChannelOptions): void {
    this.options = options;
  }

  setEnabled(enabled: boolean): void {
    if (enabled === this.enabled) return;
    this.enabled = enabled;
    if (enabled) {
      this.attempts = 0;
      this.connect();
    } else {
      this.disconnect();
    }
  }

  private setConnected(connected: boolean): void {
    if (this.connected === connected) return;
    this.connected = connected;
    this.options.onConnectedChange?.(connected);
  }

  private isOpenOrOpening(): boolean {
    const state = this.socket?.readyState;
    return state === OPEN || state === CONNECTING;
  }

  connect(): void {
    if (!this.enabled || this.disposed || this.connecting || this.isOpenOrOpening()) return;
    const token = this.tokens.getAccessToken();
    if (!token) {
      console.warn("WebSocket: No access token available");
      return;
    }
    this.connecting = true;
    let socket: WebSocket;
    try {
      socket = this.createSocket(`${this.api.getWebSocketURL()}?token=${token}`);
    } catch {
      this.connecting = false;
      console.error("WebSocket: Failed to connect");
      return;
    }
    this.socket = socket;
    // Events of a socket that has since been replaced are ignored.
    const current = () => this.socket === socket;
    socket.onopen = () => {
      if (!current()) return;
      this.connecting = false;
      this.attempts = 0;
      this.lastPong = this.now();
      this.setConnected(true);
      this.sendStateRequests();
      this.startHeartbeat();
      this.options.onConnect?.();
    };
    socket.onmessage = (event: MessageEvent) => {
      if (!current()) return;
      let frame: { type: string; [key: string]: unknown };
      try {
        frame = JSON.parse(String(event.data));
        if (!frame || typeof frame !== "object" || typeof frame.type !== "string") throw new Error("no type");
      } catch {
        console.error("WebSocket: Failed to parse message");
        return;
      }
      const reading = readLiveMessage(frame);
      if (!reading.ok) {
        console.warn(
          `WebSocket: Dropped a "${reading.type}" message: ${reading.field || "message"}: ${reading.problem}`,
        );
        return;
      }
      if (reading.message.type === "pong") {
        this.lastPong = this.now();
        return;
      }
      this.options.onMessage(reading.message);
    };
    socket.onerror = (event: Event) => {
      if (!current()) return;
      this.connecting = false;
      this.options.onError?.(event);
    };
    socket.onclose = () => {
      if (!current()) return;
      this.connecting = false;
      this.socket = null;
      this.stopHeartbeat();
      this.setConnected(false);
      this.options.onDisconnect?.();
      this.scheduleReconnect();
    };
  }

  private scheduleReconnect(): void {
    if (!this.enabled || this.disposed) return;
    if (this.attempts >= MAX_RECONNECT_ATTEMPTS) {
      console.warn("WebSocket: Max reconnection attempts reached. Real-time sync disabled until page refresh.");
      return;
    }
    this.clearReconnect();
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.attempts += 1;
      this.connect();
    }, reconnectDelay(this.attempts));
  }

  private clearReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.heartbeat = setInterval(() => {
      if (this.now() - this.lastPong > DEAD_AFTER_MS) {
        console.warn("WebSocket: No pong received, connection may be dead. Reconnecting...");
        this.socket?.close();
        return;
      }
      this.send({ type: "ping" });
    }, HEARTBEAT_MS);
  }

  private stopHeartbeat(): void {
    if (this.heartbeat !== null) clearInterval(this.heartbeat);
    this.heartbeat = null;
  }

  private sendStateRequests(): void {
    this.send({ type: "get_current_state" });
    this.send({ type: "get_pomodoro_state" });
  }

  send = (message: Record<string, unknown>): void => {
    if (this.socket && this.socket.readyState === OPEN) {
      this.socket.send(JSON.stringify(message));
    } else {
      console.warn("WebSocket: Cannot send message, not connected");
    }
  };

  /** Closes without reconnecting; a detached socket no longer reacts. */
  disconnect(): void {
    this.clearReconnect();
    this.stopHeartbeat();
    const socket = this.socket;
    if (socket) {
      socket.onopen = null;
      socket.onmessage = null;
      socket.onerror = null;
      socket.onclose = null;
      if (socket.readyState === OPEN || socket.readyState === CONNECTING) socket.close();
    }
    this.socket = null;
    this.connecting = false;
    this.setConnected(false);
  }

  reconnect = (): void => {
    this.disconnect();
    this.attempts = 0;
    this.connecting = false;
    this.connect();
  };

  private onVisibility = (): void => {
    if (this.doc.visibilityState !== "visible") return;
    this.attempts = 0;
    if (this.socket && this.socket.readyState === OPEN) {
      this.sendStateRequests();
    } else {
      this.connecting = false;
      this.connect();
    }
  };

  private onOnline = (): void => {
    this.attempts = 0;
    this.connecting = false;
    this.connect();
  };

  /** Stops everything for good; used when the owner goes away. */
  dispose(): void {
    this.disconnect();
    this.disposed = true;
    this.doc.removeEventListener("visibilitychange", this.onVisibility);
    this.target.removeEventListener("online", this.onOnline);
  }
}
