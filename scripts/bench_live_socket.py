"""Signed-in live sockets for the service benches (not a test).

Imported by the memory run of bench-server.sh; run as a script it times the fan-out:

  bench_live_socket.py fanout HOST SOCKETS_PORT WRITES_PORT TOKEN ACTIVITY_A ACTIVITY_B

opens 20 live sockets of the user on SOCKETS_PORT, makes 300 switches through WRITES_PORT and
prints "p50ms p99ms" of the time from sending each switch until the last socket has its message
(the switch's own answer is read after that, so its wait for the disk is not counted).
"""
import base64
import http.client
import json
import os
import socket
import sys
import time


def open_ws(host, port, token):
    """A live socket past its handshake."""
    s = socket.create_connection((host, port))
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall((f"GET /ws/time-tracking/?token={token} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\n"
               f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        head += s.recv(1)
    assert b" 101 " in head.split(b"\r\n")[0], head
    return s


def read_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_frame(s):
    """The payload of the next frame the service sends (unmasked, unfragmented)."""
    _, b1 = read_exact(s, 2)
    n = b1 & 0x7F
    if n == 126:
        n = int.from_bytes(read_exact(s, 2), "big")
    elif n == 127:
        n = int.from_bytes(read_exact(s, 8), "big")
    return read_exact(s, n)


def fanout(host, port_sockets, port_writes, token, a, b, sockets=20, switches=300):
    """(p50, p99) in ms of a switch until every socket has seen it."""
    socks = [open_ws(host, port_sockets, token) for _ in range(sockets)]
    # Sockets on another instance subscribe through the relay; let that settle first.
    time.sleep(0.2)
    conn = http.client.HTTPConnection(host, port_writes)
    headers = {"Authorization": f"Bearer {token}", "Content-Type": "application/json"}
    samples = []
    for i in range(switches):
        t0 = time.perf_counter()
        conn.request("POST", "/api/time-tracking/switch/", json.dumps({"activity_id": int(a if i % 2 else b)}), headers)
        for s in socks:
            while json.loads(read_frame(s))["type"] != "tracking_switched":
                pass
        samples.append((time.perf_counter() - t0) * 1000)
        response = conn.getresponse()
        response.read()
        assert response.status == 200, response.status
    samples.sort()
    return samples[len(samples) // 2], samples[int(len(samples) * 0.99) - 1]


if __name__ == "__main__":
    if len(sys.argv) != 8 or sys.argv[1] != "fanout":
        sys.exit(__doc__)
    host, port_sockets, port_writes, token, a, b = sys.argv[2:]
    p50, p99 = fanout(host, int(port_sockets), int(port_writes), token, a, b)
    print(f"{p50:.2f}ms {p99:.2f}ms")
