# What the shell tests share (sourced, not run): demo installations laid out
# in a work folder, as ./run demo lays one out, their services on free
# loopback ports, and the stand-in answering for one of them. Each function
# says what went wrong through the sourcing script's own `fail`.

support_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# COUNT ports of 127.0.0.1 that nothing listens on, on one line.
free_ports() {
    python3 -c '
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))' "$1"
}

# lay_out FOLDER WIZARD SMTP POP3 ADMIN HTTP: the demo's files with the
# wizard copied in beside them, their services at those ports.
lay_out() {
    local folder=$1 wizard=$2
    mkdir -p "$folder"
    cp -r "$support_source/tools/demo/." "$folder/"
    cp "$wizard" "$folder/bootwell"
    sed -i -e "s|<port>2525<|<port>$3<|" -e "s|<port>1110<|<port>$4<|" \
           -e "s|<port>16000<|<port>$5<|" -e "s|<port>16080<|<port>$6<|" "$folder/system.cfg"
}

# start_standin STANDIN FOLDER LOG: the stand-in answering for the
# installation until the script ends (or stop_standin); its process in
# standin_pid, its DNS server's address in standin_dns. It takes sendauth
# only at its start, as the server does: it starts as a server restarted
# after a run closed its relay, and the file is then as it was laid out.
start_standin() {
    local standin=$1 folder=$2 log=$3
    cp "$folder/system.cfg" "$log.system.cfg"
    sed -i 's|<sendauth>0</sendauth>|<sendauth>1</sendauth>|' "$folder/system.cfg"
    "$standin" "$folder" >"$log" 2>&1 &
    standin_pid=$!
    trap stop_standin EXIT
    for _ in $(seq 50); do
        grep -q '^ready$' "$log" && break
        kill -0 "$standin_pid" 2>/dev/null || break
        sleep 0.1
    done
    mv "$log.system.cfg" "$folder/system.cfg"
    grep -q '^ready$' "$log" || { cat "$log" >&2; fail "the stand-in did not start"; }
    standin_dns=$(sed -n 's/^dns: .* --dns-server \(.*\)$/\1/p' "$log")
    [ -n "$standin_dns" ] || { cat "$log" >&2; fail "the stand-in named no DNS server"; }
}

stop_standin() {
    if [ -n "${standin_pid:-}" ]; then
        kill "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
        standin_pid=
    fi
}
