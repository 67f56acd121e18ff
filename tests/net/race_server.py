#!/usr/bin/env python3
"""A small race server for the game's tests, on 127.0.0.1 only.

It runs one race for the clients that join: hands out slots, checks the
password proof, announces the track and the riders, relays the riders' states,
chat lines and gate passings, and writes the results when every rider has
passed the finishing gate. With --mode it misbehaves in one way. It stops by
itself after --lifetime seconds.

The first line on stdout is "port N"; events follow, one a line.
"""
import argparse
import hashlib
import os
import random
import select
import socket
import struct
import sys
import time

VERSION = 4
STATE_SIZE = 39


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def get32(d, at):
    return struct.unpack_from("<I", d, at)[0]


def proof(password, cid):
    if not password:
        return b"\0\0\0\0"
    digest = hashlib.new("ripemd160", password.encode() + u32(cid)).digest()
    return bytes([digest[3], digest[2], digest[1], digest[0]])


class Client:
    def __init__(self, addr, slot):
        self.addr = addr
        self.slot = slot
        self.cid = random.getrandbits(32)
        self.text = b""
        self.stage = 0          # 0 joined, 1 identified, 2 race set up, 3 racing
        self.state = None       # newest packed state
        self.state_tick = 0
        self.states = 0         # states received
        self.moved = False
        self.first_state = None
        self.echo = 0
        self.ping = 0
        self.out = []           # [seq, datagram, next send]
        self.next_seq = 0
        self.expected = 0
        self.gates = {}         # gate index -> tick
        self.finished_tick = None
        self.left = False


class Server:
    def __init__(self, args):
        self.a = args
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", args.port))
        self.sock.setblocking(False)
        self.port = self.sock.getsockname()[1]
        self.clients = {}
        self.race_id = 1
        self.start = None
        self.sent_ticks = 0
        self.results_written = False
        self.t0 = time.monotonic()
        self.quiet = False
        self.spoof = None
        self.mode_done = set()

    def say(self, *words):
        print(*words, flush=True)

    def tick(self):
        if self.start is None:
            return 0
        return 1 + int((time.monotonic() - self.start) * 128)

    def send(self, c, data):
        if self.quiet:
            return
        self.sock.sendto(data, c.addr)

    def reliable(self, c, sub, payload):
        d = bytes([17]) + u32(c.next_seq) + bytes([sub]) + payload
        c.out.append([c.next_seq, d, 0.0])
        c.next_seq += 1

    def chat_all(self, text):
        for c in self.clients.values():
            if not c.left:
                self.reliable(c, 19, text.encode())

    def race_setup(self, c):
        # kind 4: the race and its track
        d = (bytes([4]) + u32(self.race_id) + u32(self.a.ticks) + u32(self.a.laps) + u32(self.a.drop)
             + bytes.fromhex(self.a.hash) + self.a.track.encode())
        self.send(c, d)

    def riders_before(self, c, last):
        others = [o for o in self.clients.values() if o is not c and not o.left and o.text]
        return [o for o in sorted(others, key=lambda o: o.slot) if last == 40 or o.slot > last]

    def handle(self, d, addr):
        if not d:
            return
        kind = d[0]
        c = self.clients.get(addr)
        if kind == 0 and len(d) >= 13:
            if c is None:
                used = {o.slot for o in self.clients.values()}
                if len(used) >= self.a.max_clients:
                    self.sock.sendto(bytes([1]), addr)
                    return
                slot = min(s for s in range(40) if s not in used)
                c = Client(addr, slot)
                self.clients[addr] = c
                self.say("join", slot)
            if self.a.mode == "badslot" and "join" not in self.mode_done:
                self.mode_done.add("join")
                self.send(c, bytes([2]) + u32(40) + u32(c.cid) + u32(VERSION))
                self.send(c, bytes([2]) + u32(0xFFFFFFFF) + u32(c.cid) + u32(VERSION))
                return
            self.send(c, bytes([2]) + u32(c.slot) + u32(c.cid) + u32(self.a.version))
            return
        if c is None or len(d) < 9:
            return
        if get32(d, 1) != c.slot or get32(d, 5) != c.cid:
            return
        if kind == 3 and len(d) >= 41:
            if d[9:13] != proof(self.a.password, c.cid):
                self.say("bad proof", c.slot)
                self.send(c, bytes([16]) + b"Wrong password\n")
                return
            c.text = d[41:]
            if c.stage == 0:
                self.say("identified", c.slot, c.text.split(b"\n")[-1].decode(errors="replace"))
            c.stage = max(c.stage, 1)
            self.race_setup(c)
        elif kind == 5 and len(d) >= 13:
            self.send_riders(c, 40)
        elif kind == 7 and len(d) >= 17:
            self.send_riders(c, get32(d, 13))
        elif kind == 9 and len(d) >= 13:
            if self.start is None:
                self.start = time.monotonic()
                self.say("race started")
            if c.stage < 2:
                c.stage = 2
                self.reliable(c, 19, b"Welcome to the test server")
                if self.a.no_arcade:
                    self.reliable(c, 24, b"no_arcade")
            self.send(c, bytes([10]) + u32(self.race_id) + u32(self.tick()) + u32(0))
        elif kind == 11 and len(d) >= 60:
            if get32(d, 9) != self.race_id:
                return
            if c.stage < 3:
                self.say("racing", c.slot)
            c.stage = 3
            c.echo = get32(d, 17)
            state = d[21:60]
            if c.first_state is None:
                c.first_state = state
            elif state != c.first_state and not c.moved:
                c.moved = True
                self.say("moving", c.slot)
            c.state = state
            c.state_tick = get32(d, 17)
            # How far the rider's clock trails the server's: its ping as the others see it.
            c.ping = min(max(self.tick() - c.state_tick, 0), (1 << 26) - 1)
            c.states += 1
        elif kind == 17 and len(d) >= 14:
            seq = get32(d, 9)
            self.send(c, bytes([18]) + u32(seq))
            if seq != c.expected:
                return
            c.expected += 1
            self.deliver(c, d[13], d[14:])
        elif kind == 18 and len(d) >= 13:
            if c.out and c.out[0][0] == get32(d, 9):
                c.out.pop(0)
        elif kind == 13 and len(d) >= 13:
            self.restart()
        elif kind == 14 and len(d) >= 13:
            if get32(d, 9) == self.race_id:
                self.race_setup(c)
        elif kind == 15:
            self.send(c, bytes([15]))
            if not c.left:
                self.say("left", c.slot)
            c.left = True
            del self.clients[addr]

    def restart(self):
        # A new race on the same track: every rider sets it up again from kind 4.
        self.race_id += 1
        self.start = None
        self.results_written = False
        for c in self.clients.values():
            c.stage = min(c.stage, 1)
            c.state = None
            c.first_state = None
            c.moved = False
            c.gates = {}
            c.finished_tick = None
            self.send(c, bytes([14]) + u32(self.race_id))
        self.say("restart", self.race_id)

    def send_riders(self, c, last):
        # The race is set up once the riders it waits for have all joined.
        if sum(1 for o in self.clients.values() if o.text) < self.a.wait_for:
            return
        rest = self.riders_before(c, last)
        if self.a.mode == "badslot" and "riders" not in self.mode_done:
            self.mode_done.add("riders")
            self.send(c, bytes([6]) + u32(self.race_id) + u32(99) + b"bad\n1\nbad")
            self.send(c, bytes([8]) + u32(self.race_id) + u32(41) + c.text)
        if rest:
            o = rest[0]
            self.send(c, bytes([6]) + u32(self.race_id) + u32(o.slot) + o.text)
        else:
            self.send(c, bytes([8]) + u32(self.race_id) + u32(c.slot) + c.text)

    def deliver(self, c, sub, payload):
        if sub == 19:
            text = payload.decode(errors="replace")
            self.say("chat", c.slot, text)
            self.chat_all("%s: %s" % (c.text.split(b"\n")[-1].decode(errors="replace"), text))
        elif sub == 21 and len(payload) >= 12:
            race, gate, tick = struct.unpack_from("<III", payload, 0)
            if race != self.race_id:
                return
            c.gates[gate] = tick
            self.say("gate", c.slot, gate, tick)
            if gate + 1 >= self.a.finish_gates and c.finished_tick is None:
                c.finished_tick = tick
                self.say("finished", c.slot, tick)
            rec = u32(self.race_id) + u32(1) + u32(c.slot) + u32(gate) + u32(tick)
            for o in self.clients.values():
                if o is not c:
                    self.reliable(o, 21, rec)
            self.write_results()
        elif sub == 3:
            c.text = payload

    def write_results(self):
        racing = [c for c in self.clients.values() if c.stage >= 2]
        if self.results_written or not racing or any(c.finished_tick is None for c in racing):
            return
        self.results_written = True
        rows = sorted(racing, key=lambda c: (c.finished_tick, c.slot))
        with open(self.a.results + ".tmp", "w") as f:
            for place, c in enumerate(rows, 1):
                f.write("%d %d %s %d\n" % (place, c.slot, c.text.split(b"\n")[-1].decode(errors="replace"),
                                           c.finished_tick))
        os.replace(self.a.results + ".tmp", self.a.results)
        self.say("results written")

    def states_out(self):
        t = self.tick()
        for c in list(self.clients.values()):
            if c.stage < 2:
                continue
            recs = [o for o in self.clients.values() if o is not c and o.state is not None]
            d = (bytes([11]) + u32(self.race_id) + u32(t) + u32(c.echo) + u32(len(recs))
                 + b"".join(u32(o.slot | o.ping << 6) + u32(o.state_tick) + o.state for o in recs))
            self.send(c, d)

    def resend(self, now):
        for c in self.clients.values():
            if c.out and c.out[0][2] <= now:
                self.send(c, c.out[0][1])
                c.out[0][2] = now + 0.5

    def misbehave(self, now):
        mode = self.a.mode
        racing = [c for c in self.clients.values() if c.stage >= 2]
        if not racing or mode in ("good", "badslot", "silent"):
            if mode == "silent" and racing and self.start and now - self.start > self.a.silent_after:
                if not self.quiet:
                    self.say("silent")
                self.quiet = True
            if mode == "badslot" and racing and "records" not in self.mode_done:
                self.mode_done.add("records")
                for c in racing:
                    junk = bytes(STATE_SIZE)
                    d = (bytes([11]) + u32(self.race_id) + u32(self.tick()) + u32(0) + u32(3)
                         + u32(63) + u32(5) + junk + u32(40) + u32(5) + junk + u32(0xFFFFFFFF) + u32(5) + junk)
                    self.send(c, d)
                    self.reliable(c, 21, u32(self.race_id) + u32(2) + u32(77) + u32(0) + u32(1)
                                  + u32(0xFFFFFFFF) + u32(0) + u32(1))
            return
        for c in racing:
            if mode == "short":
                for kind in range(1, 19):
                    if kind in (15, 16):
                        continue
                    full = bytes([kind]) + u32(self.race_id) + u32(self.tick()) + u32(0) + u32(5)
                    for n in range(1, len(full)):
                        self.send(c, full[:n])
                self.send(c, bytes([11]) + u32(self.race_id) + u32(self.tick()) + u32(0) + u32(1000000))
            elif mode == "oversize":
                self.send(c, bytes([11]) + bytes(1500))
                self.send(c, bytes([17]) + u32(c.next_seq) + bytes([19]) + b"x" * 1017)
            elif mode == "badgate":
                for gate in (0xFFFFFFFF, 1 << 30, 1 << 20, 100000):
                    self.reliable(c, 21, u32(self.race_id) + u32(1) + u32((c.slot + 1) % 40) + u32(gate) + u32(5))
                self.reliable(c, 21, u32(self.race_id) + u32(0x7FFFFFFF) + u32(0) + u32(0) + u32(0))
            elif mode == "flood":
                # Four bursts (a second): then the server reads again, so that on a busy
                # machine a rider's goodbye is not lost in its own full receive queue.
                c.floods = getattr(c, "floods", 0) + 1
                if c.floods > 4:
                    continue
                for i in range(400):
                    self.send(c, bytes([17]) + u32(random.getrandbits(32)) + bytes([19]) + b"flood")
                    self.send(c, bytes([17]) + u32(c.next_seq + 1 + i % 100) + bytes([19]) + b"ahead")
                    self.send(c, bytes([11]) + u32(self.race_id) + u32(self.tick()) + u32(0) + u32(0))
            elif mode == "spoof":
                if self.spoof is None:
                    self.spoof = []
                    for host in ("127.0.0.1", "127.0.0.2"):
                        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                        try:
                            s.bind((host, 0))
                            self.spoof.append(s)
                        except OSError:
                            s.close()
                for s in self.spoof:
                    s.sendto(bytes([17]) + u32(c.expected) + bytes([19]) + b"SPOOFED chat", c.addr)
                    s.sendto(bytes([16]) + b"SPOOFED kick", c.addr)
                    s.sendto(bytes([15]), c.addr)
                    s.sendto(bytes([14]) + u32(self.race_id + 5), c.addr)

    def run(self):
        self.say("port", self.port)
        last_states = 0.0
        last_bad = 0.0
        dropped = False
        end = self.t0 + self.a.lifetime
        while True:
            now = time.monotonic()
            if now >= end:
                self.say("lifetime over")
                break
            if self.a.exit_when_done and self.results_written and not self.clients:
                self.say("done")
                break
            r, _, _ = select.select([self.sock], [], [], 0.004)
            for _ in range(256 if r else 0):
                try:
                    d, addr = self.sock.recvfrom(2048)
                except BlockingIOError:
                    break
                self.handle(d, addr)
            if self.start is not None and not dropped and self.tick() >= self.a.drop:
                dropped = True
                self.say("drop")
            if self.start is not None and now - last_states >= 4 / 128:
                last_states = now
                self.states_out()
            if now - last_bad >= 0.25:
                last_bad = now
                self.misbehave(now)
            self.resend(now)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--track", default="rabbithill")
    p.add_argument("--hash", required=True, help="the track's 20-byte hash in hex")
    p.add_argument("--laps", type=int, default=1)
    p.add_argument("--ticks", type=int, default=0)
    p.add_argument("--drop", type=int, default=256)
    p.add_argument("--password", default=os.environ.get("VL_TEST_SERVER_PASSWORD", ""))
    p.add_argument("--version", type=int, default=VERSION)
    p.add_argument("--finish-gates", type=int, default=1000000)
    p.add_argument("--max-clients", type=int, default=40)
    p.add_argument("--wait-for", type=int, default=1, help="riders to wait for before the race is set up")
    p.add_argument("--results", default="server_results.txt")
    p.add_argument("--mode", default="good",
                   choices=["good", "short", "oversize", "badslot", "badgate", "flood", "spoof", "silent"])
    p.add_argument("--silent-after", type=float, default=1.0)
    p.add_argument("--no-arcade", action="store_true")
    p.add_argument("--lifetime", type=float, default=60.0)
    p.add_argument("--exit-when-done", action="store_true")
    args = p.parse_args()
    Server(args).run()


if __name__ == "__main__":
    sys.exit(main())
