#!/usr/bin/env bash
# Starts (or stops) the real servers the tests talk to, all on loopback:
#   nginx        http://127.0.0.1:$KIV_HTTP_PORT/       serves $KIV_TEST_WWW
#   nginx TLS    https://localhost:$KIV_HTTPS_PORT/     certificate from the test CA ($KIV_TEST_CA); HTTP/2,
#                                                       gzip_static (name.gz copies), SHA1SUMS gzipped; its log
#                                                       (nginx/tls.log): protocol, connection, request
#   nginx TLS    https://localhost:$KIV_HTTPS_UNTRUSTED_PORT/  certificate from a CA nobody trusts
#   tinyproxy    127.0.0.1:$KIV_PROXY_PORT              Basic authentication $KIV_PROXY_USER/$KIV_PROXY_PASSWORD
#   fault server http://127.0.0.1:$KIV_FAULT_PORT/      scripted faults (tests/net/faultserver.py)
#   plain server http://127.0.0.1:$KIV_PLAIN_PORT/      Python's http.server on $KIV_TEST_WWW: dates, no ETag
#   nginx h2c    http://127.0.0.1:$KIV_H2C_PORT/        HTTP/2 without TLS (prior knowledge only)
#   nginx origin http://127.0.0.1:$KIV_ORIGIN_PORT/     serves $KIV_TEST_WWW with the Cache-Control the README
#                                                       recommends, its own log (nginx/origin.log)
#   nginx cache  http://127.0.0.1:$KIV_CACHE_PORT/      proxy_cache in front of the origin (a CDN's edge)
#   PAC file     http://127.0.0.1:$KIV_HTTP_PORT/kiv.pac  (nginx): "localhost" through the open squid, the rest DIRECT
# When the packages are installed (scripts/setup.sh installs them):
#   squid        127.0.0.1:$KIV_SQUID_PORT              Basic (basic_ncsa_auth) $KIV_PROXY_USER/$KIV_PROXY_PASSWORD
#                127.0.0.1:$KIV_SQUID_OPEN_PORT         no authentication (the proxy the PAC file names)
#                127.0.0.1:$KIV_SQUID_BUMP_PORT         HTTPS inspection (ssl-bump) re-signing with $KIV_INSPECT_CA's
#                                                      intermediate, whose revocation address ($KIV_REVOKE_PORT) never answers
#   squid NTLM   127.0.0.1:$KIV_SQUID_NTLM_PORT         NTLM only (ntlm_fake_auth: any user and password pass)
#   squid Negotiate localhost:$KIV_SQUID_NEGOTIATE_PORT Negotiate only (negotiate_kerberos_auth, HTTP/localhost@KIV.TEST)
#   Kerberos KDC 127.0.0.1:$KIV_KDC_PORT                realm KIV.TEST; $KIV_PROXY_USER's ticket in $KRB5CCNAME
# Their ports default to the ones after $KIV_PROXY_PORT, so that runs with their own proxy port never collide.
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
export KIV_H2C_PORT=${KIV_H2C_PORT:-$((KIV_HTTP_PORT + 4))}
export KIV_SQUID_PORT=${KIV_SQUID_PORT:-$((KIV_PROXY_PORT + 1))}
export KIV_SQUID_OPEN_PORT=${KIV_SQUID_OPEN_PORT:-$((KIV_PROXY_PORT + 2))}
export KIV_SQUID_BUMP_PORT=${KIV_SQUID_BUMP_PORT:-$((KIV_PROXY_PORT + 3))}
export KIV_SQUID_NTLM_PORT=${KIV_SQUID_NTLM_PORT:-$((KIV_PROXY_PORT + 4))}
export KIV_SQUID_NEGOTIATE_PORT=${KIV_SQUID_NEGOTIATE_PORT:-$((KIV_PROXY_PORT + 5))}
export KIV_KDC_PORT=${KIV_KDC_PORT:-$((KIV_PROXY_PORT + 6))}
export KIV_REVOKE_PORT=${KIV_REVOKE_PORT:-$((KIV_PROXY_PORT + 7))}  # nothing listens there
export KIV_PROXY_USER=kivuser
export KIV_PROXY_PASSWORD='s3cr3tPass9'
export KIV_TEST_WWW="$KIV_RUN/www"
export KIV_TEST_CA="$KIV_RUN/tls/ca.pem"
export KIV_INSPECT_CA="$KIV_RUN/tls/inspect-root.pem"
export KIV_PAC_URL="http://127.0.0.1:$KIV_HTTP_PORT/kiv.pac"
export KIV_REALM=KIV.TEST
kdir="$KIV_RUN/krb5"
export KRB5_CONFIG="$kdir/krb5.conf"
export KRB5CCNAME="FILE:$kdir/ccache"
export KRB5_KDC_PROFILE="$kdir/kdc.conf"

nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
tinyproxy_bin=$(command -v tinyproxy || echo /usr/bin/tinyproxy)
squid_bin=$(command -v squid || echo /usr/sbin/squid)
squid_lib=/usr/lib/squid
krb5kdc_bin=$(command -v krb5kdc || echo /usr/sbin/krb5kdc)
have_squid() { [ -x "$squid_bin" ] && [ -x "$squid_lib/basic_ncsa_auth" ]; }
have_kdc() { [ -x "$krb5kdc_bin" ] && command -v kadmin.local >/dev/null && command -v kdb5_util >/dev/null && command -v kinit >/dev/null; }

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

# The inspecting proxy's own CA, as a company deploys one: a root the
# clients trust and an intermediate that re-signs every site. The
# intermediate names a revocation list and an OCSP responder on a port where
# nothing answers, as when the company's revocation server cannot be reached.
make_inspect_tls() {
  local d="$KIV_RUN/tls"
  [ -f "$d/inspect-ca.pem" ] && [ "$(cat "$d/inspect-revoke-port" 2>/dev/null)" = "$KIV_REVOKE_PORT" ] && return 0
  mkdir -p "$d"
  (cd "$d"
   openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/O=KIV Test Corp/CN=KIV Test Corp Root" \
     -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
     -keyout inspect-root.key -out inspect-root.pem >/dev/null 2>&1
   printf '%s\n' 'basicConstraints=critical,CA:TRUE' 'keyUsage=critical,keyCertSign,cRLSign,digitalSignature' \
     "crlDistributionPoints=URI:http://127.0.0.1:$KIV_REVOKE_PORT/inspect.crl" \
     "authorityInfoAccess=OCSP;URI:http://127.0.0.1:$KIV_REVOKE_PORT/ocsp" >inspect-ext.cnf
   openssl req -newkey rsa:2048 -nodes -subj "/O=KIV Test Corp/CN=KIV Test Corp Inspection CA" \
     -keyout inspect-ca.key -out inspect-ca.csr >/dev/null 2>&1
   openssl x509 -req -in inspect-ca.csr -CA inspect-root.pem -CAkey inspect-root.key -CAcreateserial -days 3650 \
     -extfile inspect-ext.cnf -out inspect-ca.pem >/dev/null 2>&1
   cat inspect-ca.pem inspect-ca.key >inspect-signing.pem
   echo "$KIV_REVOKE_PORT" >inspect-revoke-port
   chmod 644 inspect-*.pem inspect-*.key)
}

# A company's proxy auto-configuration script: the name "localhost" goes
# through the open squid, everything else (127.0.0.1 included) DIRECT.
write_pac() {
  cat >"$KIV_TEST_WWW/kiv.pac" <<PAC
function FindProxyForURL(url, host) {
  if (host == "localhost") return "PROXY 127.0.0.1:$KIV_SQUID_OPEN_PORT; DIRECT";
  return "DIRECT";
}
PAC
  chmod 644 "$KIV_TEST_WWW/kiv.pac"
}

start_nginx() {
  mkdir -p "$KIV_RUN/nginx/tmp" "$KIV_RUN/nginx/cache" "$KIV_TEST_WWW"
  rm -rf "$KIV_RUN/nginx/cache/"*
  chmod 755 "$KIV_RUN" "$KIV_TEST_WWW"
  write_pac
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
  types { text/plain txt; application/octet-stream bin exe kivzip; application/x-ns-proxy-autoconfig pac; }
  default_type application/octet-stream;
  sendfile on;
  server { listen 127.0.0.1:$KIV_HTTP_PORT; root $KIV_TEST_WWW; }
  # The trusted TLS server speaks HTTP/2 (ALPN) and serves a release as the
  # README recommends: the gzip copies of kivpublish --precompress to clients
  # that accept gzip, SHA1SUMS compressed as it is sent. Its own log names
  # each request's protocol and connection (\$connection: a serial number).
  log_format kivproto '\$server_protocol \$connection "\$request" \$status \$bytes_sent "\$sent_http_content_encoding"';
  server { listen 127.0.0.1:$KIV_HTTPS_PORT ssl http2; server_name localhost; root $KIV_TEST_WWW;
           ssl_certificate $KIV_RUN/tls/server.pem; ssl_certificate_key $KIV_RUN/tls/server.key;
           access_log $KIV_RUN/nginx/tls.log kivproto;
           gzip_static on;
           location ~ /SHA1SUMS\$ { gzip on; gzip_types *; gzip_min_length 1; } }
  # HTTP/2 without TLS (prior knowledge): libcurl's HTTP/2 (nghttp2) can be
  # shown where TLS negotiates none (libcurl offers no ALPN under Wine).
  server { listen 127.0.0.1:$KIV_H2C_PORT http2; root $KIV_TEST_WWW; }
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

# squid runs as "proxy" when started by root; what it reads and writes must be theirs.
squid_owner() { [ "$(id -u)" -eq 0 ] && echo proxy || id -un; }

# One squid per set of offered schemes: a proxy offers every scheme it is
# configured with, and the client picks the strongest, so a scenario for one
# scheme needs a proxy that offers only that one.
#   write_squid NAME PORTLINES AUTHLINES ACCESSLINES
write_squid() {
  local name=$1 d="$KIV_RUN/squid-$1"
  mkdir -p "$d"
  cat >"$d/squid.conf" <<CONF
$2
$3
$4
http_access deny all
pid_filename $d/squid.pid
access_log stdio:$d/access.log
cache_log $d/cache.log
cache_store_log none
cache deny all
cache_mem 4 MB
coredump_dir $d
netdb_filename none
pinger_enable off
shutdown_lifetime 0 seconds
forwarded_for delete
via off
dns_nameservers 127.0.0.1
hosts_file /etc/hosts
tls_outgoing_options cafile=$KIV_TEST_CA
CONF
  [ "$(id -u)" -ne 0 ] || echo "cache_effective_user proxy" >>"$d/squid.conf"
  : >"$d/access.log"; : >"$d/cache.log"
  chown -R "$(squid_owner)" "$d"
  chmod 755 "$d"; chmod 644 "$d/access.log"
}

start_squid_instance() {
  local d="$KIV_RUN/squid-$1"
  # -N: in the foreground (one process to stop); its helpers inherit the Kerberos settings.
  KRB5_KTNAME="FILE:$kdir/squid.keytab" KRB5RCACHETYPE=none \
    nohup "$squid_bin" -N -f "$d/squid.conf" >"$d/squid.out" 2>&1 &
  echo $! >"$d/run.pid"
}

start_squids() {
  have_squid || return 0
  make_inspect_tls
  local owner; owner=$(squid_owner)
  local sd="$KIV_RUN/squid-main"
  mkdir -p "$sd"
  printf '%s:%s\n' "$KIV_PROXY_USER" "$(openssl passwd -1 "$KIV_PROXY_PASSWORD")" >"$sd/passwd.new"
  write_squid main \
    "http_port 127.0.0.1:$KIV_SQUID_PORT name=basic
http_port 127.0.0.1:$KIV_SQUID_OPEN_PORT name=open
http_port 127.0.0.1:$KIV_SQUID_BUMP_PORT name=bump ssl-bump generate-host-certificates=on dynamic_cert_mem_cache_size=4MB tls-cert=$KIV_RUN/tls/inspect-signing.pem tls-key=$KIV_RUN/tls/inspect-ca.key
sslcrtd_program $squid_lib/security_file_certgen -s $sd/ssl_db -M 4MB
sslcrtd_children 2 startup=1 idle=1
ssl_bump bump all" \
    "auth_param basic program $squid_lib/basic_ncsa_auth $sd/passwd
auth_param basic children 2 startup=1 idle=1
auth_param basic realm kiv squid
acl authed proxy_auth REQUIRED
acl openport myportname open
acl bumpport myportname bump" \
    "http_access allow openport
http_access allow bumpport
http_access allow authed"
  mv "$sd/passwd.new" "$sd/passwd"
  rm -rf "$sd/ssl_db"
  "$squid_lib/security_file_certgen" -c -s "$sd/ssl_db" -M 4MB >/dev/null
  chown -R "$owner" "$sd"
  start_squid_instance main

  write_squid ntlm "http_port 127.0.0.1:$KIV_SQUID_NTLM_PORT" \
    "auth_param ntlm program $squid_lib/ntlm_fake_auth
auth_param ntlm children 2 startup=1 idle=1
acl authed proxy_auth REQUIRED" "http_access allow authed"
  start_squid_instance ntlm

  if [ -f "$kdir/squid.keytab" ]; then
    write_squid negotiate "http_port 127.0.0.1:$KIV_SQUID_NEGOTIATE_PORT" \
      "auth_param negotiate program $squid_lib/negotiate_kerberos_auth -k $kdir/squid.keytab -s HTTP/localhost@$KIV_REALM
auth_param negotiate children 2 startup=1 idle=1
auth_param negotiate keep_alive on
acl authed proxy_auth REQUIRED" "http_access allow authed"
    start_squid_instance negotiate
  fi
}

stop_squids() {
  local f
  for f in "$KIV_RUN"/squid-*/run.pid; do
    [ -f "$f" ] || continue
    kill -INT "$(cat "$f")" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$(cat "$f")" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
  done
}

# A Kerberos realm on loopback for Negotiate: the proxy's service key in a
# keytab for squid, and a ticket for $KIV_PROXY_USER in $KRB5CCNAME, as a
# signed-on user of a company domain has one.
start_kdc() {
  have_kdc || return 0
  mkdir -p "$kdir"
  cat >"$KRB5_CONFIG" <<CONF
[libdefaults]
  default_realm = $KIV_REALM
  dns_lookup_kdc = false
  dns_lookup_realm = false
  rdns = false
  dns_canonicalize_hostname = false
  udp_preference_limit = 1
[realms]
  $KIV_REALM = {
    kdc = 127.0.0.1:$KIV_KDC_PORT
  }
[domain_realm]
  localhost = $KIV_REALM
CONF
  cat >"$KRB5_KDC_PROFILE" <<CONF
[kdcdefaults]
  kdc_listen = 127.0.0.1:$KIV_KDC_PORT
  kdc_tcp_listen = 127.0.0.1:$KIV_KDC_PORT
[realms]
  $KIV_REALM = {
    database_name = $kdir/principal
    key_stash_file = $kdir/stash
    acl_file = $kdir/kadm5.acl
    max_life = 24h
  }
[logging]
  kdc = FILE:$kdir/kdc.log
CONF
  : >"$kdir/kadm5.acl"
  if [ ! -f "$kdir/stash" ] || [ ! -f "$kdir/squid.keytab" ] || [ ! -f "$kdir/user.keytab" ]; then
    rm -f "$kdir"/principal* "$kdir/stash" "$kdir"/*.keytab
    kdb5_util -r "$KIV_REALM" create -s -P "kiv-test-master-$$" >/dev/null 2>&1
    kadmin.local -r "$KIV_REALM" -q "addprinc -randkey HTTP/localhost" >/dev/null 2>&1
    kadmin.local -r "$KIV_REALM" -q "addprinc -pw $KIV_PROXY_PASSWORD $KIV_PROXY_USER" >/dev/null 2>&1
    kadmin.local -r "$KIV_REALM" -q "ktadd -k $kdir/squid.keytab HTTP/localhost" >/dev/null 2>&1
    kadmin.local -r "$KIV_REALM" -q "ktadd -norandkey -k $kdir/user.keytab $KIV_PROXY_USER" >/dev/null 2>&1
  fi
  chown "$(squid_owner)" "$kdir/squid.keytab"; chmod 600 "$kdir/squid.keytab"
  nohup "$krb5kdc_bin" -n -P "$kdir/kdc.pid" >"$kdir/kdc.out" 2>&1 &
  echo $! >"$kdir/run.pid"
}

# The ticket, once the KDC answers.
get_ticket() {
  have_kdc || return 0
  [ -f "$kdir/user.keytab" ] || return 0
  kinit -k -t "$kdir/user.keytab" "$KIV_PROXY_USER@$KIV_REALM" || { echo "servers: kinit failed" >&2; return 1; }
  chmod 644 "${KRB5CCNAME#FILE:}"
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
             KIV_CACHE_PORT KIV_ORIGIN_PORT KIV_PLAIN_PORT KIV_H2C_PORT \
             KIV_PROXY_USER KIV_PROXY_PASSWORD KIV_TEST_WWW KIV_TEST_CA KIV_PAC_URL KIV_REVOKE_PORT; do
      printf 'export %s=%q\n' "$v" "${!v}"
    done
    # Only what runs: a test skips a scenario whose server is missing.
    if have_squid; then
      for v in KIV_SQUID_PORT KIV_SQUID_OPEN_PORT KIV_SQUID_BUMP_PORT KIV_SQUID_NTLM_PORT KIV_INSPECT_CA; do
        printf 'export %s=%q\n' "$v" "${!v}"
      done
      printf 'export KIV_SQUID_LOG_DIR=%q\n' "$KIV_RUN"
    fi
    if have_kdc && have_squid && [ -f "${KRB5CCNAME#FILE:}" ]; then
      for v in KIV_SQUID_NEGOTIATE_PORT KIV_KDC_PORT KIV_REALM KRB5_CONFIG KRB5CCNAME; do
        printf 'export %s=%q\n' "$v" "${!v}"
      done
    fi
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
    start_kdc
    start_squids
    [ ! -f "$root/tests/net/faultserver.py" ] || wait_port "$KIV_FAULT_PORT"
    if have_kdc; then wait_port "$KIV_KDC_PORT"; get_ticket; fi
    if have_squid; then
      wait_port "$KIV_SQUID_PORT"; wait_port "$KIV_SQUID_NTLM_PORT"
      [ ! -f "$kdir/squid.keytab" ] || wait_port "$KIV_SQUID_NEGOTIATE_PORT"
    fi
    write_env
    echo "servers: started (source $KIV_RUN/env)"
    ;;
  stop)
    stop_nginx
    stop_pidfile "$KIV_RUN/tinyproxy/tinyproxy.pid"
    stop_pidfile "$KIV_RUN/fault/fault.pid"
    stop_pidfile "$KIV_RUN/plain/plain.pid"
    stop_squids
    stop_pidfile "$kdir/run.pid"
    ;;
  start-nginx) start_nginx; wait_port "$KIV_HTTP_PORT"; wait_port "$KIV_CACHE_PORT"; wait_port "$KIV_ORIGIN_PORT" ;;
  stop-nginx) stop_nginx ;;
  *) echo "usage: servers.sh start|stop|start-nginx|stop-nginx" >&2; exit 2 ;;
esac
