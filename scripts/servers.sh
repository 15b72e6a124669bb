#!/usr/bin/env bash
# Starts (or stops) the real servers the tests talk to, all on loopback:
#   nginx        http://127.0.0.1:$KIV_HTTP_PORT/       serves $KIV_TEST_WWW
#   nginx TLS    https://localhost:$KIV_HTTPS_PORT/     certificate from the test CA ($KIV_TEST_CA)
#   nginx TLS    https://localhost:$KIV_HTTPS_UNTRUSTED_PORT/  certificate from a CA nobody trusts
#   tinyproxy    127.0.0.1:$KIV_PROXY_PORT              Basic authentication $KIV_PROXY_USER/$KIV_PROXY_PASSWORD
#   fault server http://127.0.0.1:$KIV_FAULT_PORT/      scripted faults (tests/net/faultserver.py)
#   plain server http://127.0.0.1:$KIV_PLAIN_PORT/      Python's http.server on $KIV_TEST_WWW: dates, no ETag
#   nginx origin http://127.0.0.1:$KIV_ORIGIN_PORT/     serves $KIV_TEST_WWW with the Cache-Control the README
#                                                       recommends, its own log (nginx/origin.log)
#   nginx cache  http://127.0.0.1:$KIV_CACHE_PORT/      proxy_cache in front of the origin (a CDN's edge)
# `servers.sh start` writes the variables to $KIV_RUN/env; source that file.
# nginx and the fault server can be stopped and started alone (e2e tests do):
#   servers.sh stop-nginx | start-nginx
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export KIV_RUN="${KIV_RUN:-/tmp/kiv-servers}"
export KIV_HTTP_PORT=${KIV_HTTP_PORT:-18080}
export KIV_HTTPS_PORT=${KIV_HTTPS_PORT:-18443}
export KIV_HTTPS_UNTRUSTED_PORT=${KIV_HTTPS_UNTRUSTED_PORT:-18444}
export KIV_PROXY_PORT=${KIV_PROXY_PORT:-18888}
export KIV_FAULT_PORT=${KIV_FAULT_PORT:-18090}
# Next to the HTTP port by default, so that runs with their own ports do not meet.
export KIV_CACHE_PORT=${KIV_CACHE_PORT:-$((KIV_HTTP_PORT + 1))}
export KIV_ORIGIN_PORT=${KIV_ORIGIN_PORT:-$((KIV_HTTP_PORT + 2))}
export KIV_PLAIN_PORT=${KIV_PLAIN_PORT:-$((KIV_HTTP_PORT + 3))}
export KIV_PROXY_USER=kivuser
export KIV_PROXY_PASSWORD='s3cr3tPass9'
export KIV_TEST_WWW="$KIV_RUN/www"
export KIV_TEST_CA="$KIV_RUN/tls/ca.pem"

nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
tinyproxy_bin=$(command -v tinyproxy || echo /usr/bin/tinyproxy)

make_tls() {
  local d="$KIV_RUN/tls"
  [ -f "$d/server.pem" ] && return 0
  mkdir -p "$d"
  (cd "$d"
   for ca in ca rogue; do
     openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=kiv test $ca" \
       -keyout $ca.key -out $ca.pem >/dev/null 2>&1
   done
   printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >ext.cnf
   for who in server:ca untrusted:rogue; do
     name=${who%%:*}; ca=${who##*:}
     openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout $name.key -out $name.csr >/dev/null 2>&1
     openssl x509 -req -in $name.csr -CA $ca.pem -CAkey $ca.key -CAcreateserial -days 3650 \
       -extfile ext.cnf -out $name.pem >/dev/null 2>&1
   done)
}

start_nginx() {
  mkdir -p "$KIV_RUN/nginx/tmp" "$KIV_RUN/nginx/cache" "$KIV_TEST_WWW"
  rm -rf "$KIV_RUN/nginx/cache/"*
  chmod 755 "$KIV_RUN" "$KIV_TEST_WWW"
  cat >"$KIV_RUN/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon on;
user root;
pid $KIV_RUN/nginx/nginx.pid;
error_log $KIV_RUN/nginx/error.log warn;
events { worker_connections 256; }
http {
  # The combined format plus the bytes of each answer and request (headers
  # included), for the benchmarks that count bytes on the wire.
  log_format kivbytes '\$remote_addr - \$remote_user [\$time_local] "\$request" \$status \$body_bytes_sent '
                      '"\$http_referer" "\$http_user_agent" \$bytes_sent \$request_length';
  access_log $KIV_RUN/nginx/access.log kivbytes;
  client_body_temp_path $KIV_RUN/nginx/tmp;
  proxy_temp_path $KIV_RUN/nginx/tmp;
  fastcgi_temp_path $KIV_RUN/nginx/tmp;
  uwsgi_temp_path $KIV_RUN/nginx/tmp;
  scgi_temp_path $KIV_RUN/nginx/tmp;
  types { text/plain txt; application/octet-stream bin exe kivzip; }
  default_type application/octet-stream;
  sendfile on;
  server { listen 127.0.0.1:$KIV_HTTP_PORT; root $KIV_TEST_WWW; }
  server { listen 127.0.0.1:$KIV_HTTPS_PORT ssl; server_name localhost; root $KIV_TEST_WWW;
           ssl_certificate $KIV_RUN/tls/server.pem; ssl_certificate_key $KIV_RUN/tls/server.key; }
  server { listen 127.0.0.1:$KIV_HTTPS_UNTRUSTED_PORT ssl; server_name localhost; root $KIV_TEST_WWW;
           ssl_certificate $KIV_RUN/tls/untrusted.pem; ssl_certificate_key $KIV_RUN/tls/untrusted.key; }
  # An origin as the README recommends serving a release, and a caching proxy
  # in front of it (proxy_cache_lock: clients asking at once for a content the
  # cache does not hold yet wait for one fetch from the origin).
  map \$uri \$kiv_cache {
    ~/(SHA1SUMS|SHA1SUMS\\.minisig|VERSAOINFO)\$ "no-cache";
    default "public, max-age=86400";
  }
  server { listen 127.0.0.1:$KIV_ORIGIN_PORT; root $KIV_TEST_WWW; access_log $KIV_RUN/nginx/origin.log kivbytes;
           add_header Cache-Control \$kiv_cache; }
  proxy_cache_path $KIV_RUN/nginx/cache levels=1:2 keys_zone=kivcache:10m max_size=2g inactive=60m use_temp_path=off;
  server { listen 127.0.0.1:$KIV_CACHE_PORT;
           location / { proxy_pass http://127.0.0.1:$KIV_ORIGIN_PORT; proxy_cache kivcache; proxy_cache_lock on;
                        proxy_cache_lock_timeout 60s; add_header X-Cache-Status \$upstream_cache_status; } }
}
CONF
  "$nginx_bin" -c "$KIV_RUN/nginx/nginx.conf" -p "$KIV_RUN/nginx"
}

stop_nginx() {
  if [ -f "$KIV_RUN/nginx/nginx.pid" ]; then
    "$nginx_bin" -c "$KIV_RUN/nginx/nginx.conf" -p "$KIV_RUN/nginx" -s stop 2>/dev/null || true
    for _ in $(seq 50); do [ -f "$KIV_RUN/nginx/nginx.pid" ] || break; sleep 0.1; done
  fi
}

start_tinyproxy() {
  mkdir -p "$KIV_RUN/tinyproxy"
  : >"$KIV_RUN/tinyproxy/tinyproxy.log"
  chmod 666 "$KIV_RUN/tinyproxy/tinyproxy.log"
  cat >"$KIV_RUN/tinyproxy/tinyproxy.conf" <<CONF
Port $KIV_PROXY_PORT
Listen 127.0.0.1
Timeout 60
LogFile "$KIV_RUN/tinyproxy/tinyproxy.log"
LogLevel Info
PidFile "$KIV_RUN/tinyproxy/tinyproxy.pid"
MaxClients 50
Allow 127.0.0.1
BasicAuth $KIV_PROXY_USER $KIV_PROXY_PASSWORD
ConnectPort 443
ConnectPort $KIV_HTTPS_PORT
CONF
  chmod 755 "$KIV_RUN/tinyproxy"
  "$tinyproxy_bin" -c "$KIV_RUN/tinyproxy/tinyproxy.conf"
}

stop_pidfile() {
  local f=$1
  if [ -f "$f" ]; then kill "$(cat "$f")" 2>/dev/null || true; rm -f "$f"; fi
}

start_fault() {
  local script="$root/tests/net/faultserver.py"
  [ -f "$script" ] || return 0
  mkdir -p "$KIV_RUN/fault"
  nohup python3 "$script" --port "$KIV_FAULT_PORT" >"$KIV_RUN/fault/fault.log" 2>&1 &
  echo $! >"$KIV_RUN/fault/fault.pid"
}

start_plain() {
  mkdir -p "$KIV_RUN/plain" "$KIV_TEST_WWW"
  nohup python3 -m http.server --bind 127.0.0.1 --directory "$KIV_TEST_WWW" "$KIV_PLAIN_PORT" \
    >"$KIV_RUN/plain/plain.log" 2>&1 &
  echo $! >"$KIV_RUN/plain/plain.pid"
}

wait_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "servers: nothing listens on port $1" >&2
  return 1
}

write_env() {
  {
    for v in KIV_RUN KIV_HTTP_PORT KIV_HTTPS_PORT KIV_HTTPS_UNTRUSTED_PORT KIV_PROXY_PORT KIV_FAULT_PORT \
             KIV_CACHE_PORT KIV_ORIGIN_PORT KIV_PLAIN_PORT \
             KIV_PROXY_USER KIV_PROXY_PASSWORD KIV_TEST_WWW KIV_TEST_CA; do
      printf 'export %s=%q\n' "$v" "${!v}"
    done
  } >"$KIV_RUN/env"
}

case "${1:-start}" in
  start)
    "$0" stop
    mkdir -p "$KIV_RUN"
    make_tls
    start_nginx
    start_tinyproxy
    start_fault
    start_plain
    wait_port "$KIV_HTTP_PORT"; wait_port "$KIV_PROXY_PORT"; wait_port "$KIV_PLAIN_PORT"
    wait_port "$KIV_CACHE_PORT"; wait_port "$KIV_ORIGIN_PORT"
    [ ! -f "$root/tests/net/faultserver.py" ] || wait_port "$KIV_FAULT_PORT"
    write_env
    echo "servers: started (source $KIV_RUN/env)"
    ;;
  stop)
    stop_nginx
    stop_pidfile "$KIV_RUN/tinyproxy/tinyproxy.pid"
    stop_pidfile "$KIV_RUN/fault/fault.pid"
    stop_pidfile "$KIV_RUN/plain/plain.pid"
    ;;
  start-nginx) start_nginx; wait_port "$KIV_HTTP_PORT"; wait_port "$KIV_CACHE_PORT"; wait_port "$KIV_ORIGIN_PORT" ;;
  stop-nginx) stop_nginx ;;
  *) echo "usage: servers.sh start|stop|start-nginx|stop-nginx" >&2; exit 2 ;;
esac
