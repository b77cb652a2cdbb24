#!/usr/bin/env bash
# Builds Vantora and starts it against this checkout's own database.
# First run: creates a PostgreSQL 15 cluster in the application folder (loopback only, password
# authentication, a port of its own), the database VANTORADB and CONF/SERVER.XML, asking once for the
# ADMIN password (or taking VANTORA_ADMIN_PASSWORD). Later runs start the cluster when it is down.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"

PGBIN=/usr/lib/postgresql/15/bin
export VANTORA_HOME=${VANTORA_HOME:-$root/var}
home=$VANTORA_HOME
pgdata=$home/pgdata
server_xml=$home/CONF/SERVER.XML

as_pg() {
  if [ "$(id -u)" -ne 0 ]; then "$@"; else runuser -u postgres -- "$@"; fi
}

free_port() {
  local p
  for p in 55433 55434 55435 55436 55437 55438 55439; do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

xml_escape() {
  local s=$1
  s=${s//&/'&amp;'}; s=${s//</'&lt;'}; s=${s//>/'&gt;'}; s=${s//\"/'&quot;'}
  printf '%s' "$s"
}

ask_password() {
  if [ -n "${VANTORA_ADMIN_PASSWORD:-}" ]; then
    admin_pw=$VANTORA_ADMIN_PASSWORD
  else
    local again
    read -rsp "Senha do ADMIN (banco de dados e login): " admin_pw; echo
    read -rsp "Repita a senha: " again; echo
    [ "$admin_pw" = "$again" ] || { echo "run.sh: as senhas não conferem" >&2; exit 1; }
  fi
  if [ -z "$admin_pw" ] || [ "${#admin_pw}" -gt 20 ]; then
    echo "run.sh: a senha do ADMIN deve ter de 1 a 20 caracteres" >&2
    exit 1
  fi
}

first_run=0
if [ ! -d "$pgdata" ] && [ ! -f "$server_xml" ]; then
  first_run=1
  ask_password
  mkdir -p "$home/CONF"
  chmod 755 "$home"
  if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$home"; then
    echo "run.sh: the postgres user cannot reach $home; set VANTORA_HOME to a folder it can reach" >&2
    exit 1
  fi
  port=$(free_port)
  pwfile=$(mktemp)
  trap 'rm -f "$pwfile"' EXIT
  printf '%s\n' "$admin_pw" >"$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  echo "run.sh: creating the database cluster in $pgdata (port $port)"
  "$root/scripts/pg-cluster.sh" init "$pgdata" "$port" "$pwfile"
  rm -f "$pwfile"
  as_pg tee -a "$pgdata/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = ''
CONF
fi

if ! as_pg "$PGBIN/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  if [ -d "$pgdata" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$pgdata" -l "$pgdata/server.log" -w -t 60 start >/dev/null
  fi
fi

if [ "$first_run" -eq 1 ]; then
  passfile=$(mktemp)
  trap 'rm -f "$passfile"' EXIT
  printf '127.0.0.1:%s:*:postgres:%s\n' "$port" "$(printf '%s' "$admin_pw" | sed 's/[\\:]/\\&/g')" >"$passfile"
  PGPASSFILE=$passfile "$PGBIN/createdb" -h 127.0.0.1 -p "$port" -U postgres -E UTF8 -T template0 VANTORADB
  rm -f "$passfile"
  # The password is written in the clear, readable by this user only; Vantora rewrites it protected
  # the first time it reads the file.
  (umask 077
   printf '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="SERVER" fieldtype="string" WIDTH="256"/><FIELD attrname="USER" fieldtype="string" WIDTH="20"/><FIELD attrname="PASS" fieldtype="string" WIDTH="255"/><FIELD attrname="PORT" fieldtype="i4"/><FIELD attrname="DATABASE" fieldtype="string" WIDTH="20"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW SERVER="127.0.0.1" USER="postgres" PASS="%s" PORT="%s" DATABASE="VANTORADB"/></ROWDATA></DATAPACKET>\r\n' \
     "$(xml_escape "$admin_pw")" "$port" >"$server_xml")
  # Vantora gives the new database its ADMIN user with this password.
  export VANTORA_ADMIN_PASSWORD=$admin_pw
fi

exec "$root/build/bin/vantora"
