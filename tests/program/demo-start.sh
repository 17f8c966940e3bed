# Sourced by the demo tests: start_demo OUT BUILD [demo options] starts scripts/demo.sh as a job
# of its own (standard output and error in OUT), sets $demo to its process and waits (60 s at
# most) until the demo shell says how to end it or the demo has ended.
start_demo() {
  local out="$1" build="$2"
  shift 2
  QT_QPA_PLATFORM=offscreen "$root/scripts/demo.sh" "$build" "$@" </dev/null >"$out" 2>&1 &
  demo=$!
  for _ in $(seq 600); do
    grep -q '^End the demo' "$out" && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
  done
}
