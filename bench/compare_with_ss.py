#!/usr/bin/env python3
"""Compares one linkscope-dump snapshot with `ss -tuanp` on every IPv4 socket.

    bench/compare_with_ss.py build/tools/linkscope-dump [--source=proc]

Both are read twice (dump, ss, dump) and only sockets that look the same in both dumps are
compared, so connections that open or close meanwhile do not count as disagreements. Prints the
sockets compared and every disagreement (state, or PID: ss lists every holder of a socket, the
dump the lowest); exits 1 when there is one.
"""
import re
import subprocess
import sys

SS_STATES = {
    "ESTAB": 5, "SYN-SENT": 3, "SYN-RECV": 4, "FIN-WAIT-1": 6, "FIN-WAIT-2": 7,
    "TIME-WAIT": 11, "UNCONN": 1, "CLOSE-WAIT": 8, "LAST-ACK": 10, "LISTEN": 2, "CLOSING": 9,
}


def dump(command):
    records = {}
    for line in subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines():
        fields = line.split("\t")
        protocol, state, laddr, lport, raddr, rport, pid = fields[:7]
        key = (protocol, laddr, lport, raddr or "0.0.0.0", rport or "*")
        records.setdefault(key, []).append((int(state), int(pid)))
    return records


def ss():
    records = {}
    out = subprocess.run(["ss", "-tuanpH"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        protocol, state, local, peer = parts[0], parts[1], parts[4], parts[5]
        if local.startswith("[") or local.count(":") != 1:
            continue  # IPv6
        laddr, lport = local.rsplit(":", 1)
        raddr, rport = peer.rsplit(":", 1)
        laddr = laddr.split("%")[0]
        pids = [int(p) for p in re.findall(r"pid=(\d+)", line)]
        if protocol == "udp":
            key = ("UDP", laddr, lport, "0.0.0.0", "*")
            number = 0
        else:
            key = ("TCP", laddr, lport, raddr, "0" if rport == "*" else rport)
            number = SS_STATES[state]
        records.setdefault(key, []).append((number, min(pids) if pids else 0))
    return records


def main():
    command = sys.argv[1:]
    first, from_ss, second = dump(command), ss(), dump(command)
    stable = {k: v for k, v in first.items() if second.get(k) == v}
    compared = disagreements = 0
    for key, ours in stable.items():
        theirs = from_ss.get(key)
        if theirs is None:
            continue
        compared += len(ours)
        if sorted(ours) != sorted(theirs):
            disagreements += 1
            print("differs:", key, "dump", sorted(ours), "ss", sorted(theirs))
    missing = [k for k in stable if k not in from_ss]
    print(f"compared {compared} sockets, {disagreements} disagreements, "
          f"{len(missing)} stable dump sockets not listed by ss")
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
