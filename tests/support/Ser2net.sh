# A real network serial port server for the test scripts, sourced: ser2net serving one line
# (a simulated unit's pseudo-terminal) by RFC 2217 on a free port of 127.0.0.1, with a
# configuration written here. The wait for it to listen is bounded.
SER2NET_PID=""
SER2NET_PORT=""
SER2NET_URL=""

# ser2net_start <line> [tcp port]: serves the line; SER2NET_URL is the port's name for the
# loader. Without a TCP port a free one is found; with one (a server started again) it is
# the same address as before.
ser2net_start() {
  local line=$1 wanted=${2:-} conf port
  command -v ser2net >/dev/null ||
    { echo "ser2net is not installed (scripts/install-deps.sh installs it)"; return 1; }
  conf=$(mktemp --suffix=.yaml)
  for _ in $(seq 20); do
    port=${wanted:-$((20000 + RANDOM % 40000))}
    cat >"$conf" <<EOF
connection: &unit
  accepter: telnet(rfc2217),tcp,127.0.0.1,$port
  connector: serialdev,$line,115200n81,local
EOF
    ser2net -n -u -c "$conf" >/dev/null 2>&1 &
    SER2NET_PID=$!
    # Listening, and it is this server that listens: a port another program holds makes it end.
    for _ in $(seq 50); do
      if ss -ltnpH "sport = :$port" 2>/dev/null | grep -q "pid=$SER2NET_PID,"; then
        rm -f "$conf"
        SER2NET_PORT=$port
        SER2NET_URL=rfc2217://127.0.0.1:$port
        return 0
      fi
      kill -0 "$SER2NET_PID" 2>/dev/null || break
      sleep 0.1
    done
    ser2net_stop
    # A port that was given is taken again only after the old server's socket is gone.
    [ -n "$wanted" ] && sleep 0.2
  done
  rm -f "$conf"
  echo "ser2net did not start on 127.0.0.1"
  return 1
}

# ser2net_stop [signal]: ends the server (its clients' connections break) and waits for it.
ser2net_stop() {
  [ -n "$SER2NET_PID" ] || return 0
  kill "-${1:-TERM}" "$SER2NET_PID" 2>/dev/null
  wait "$SER2NET_PID" 2>/dev/null
  SER2NET_PID=""
}
