#!/usr/bin/env bash
# Builds Vantora (the programs only, optimised, in build-run/) and starts it against this checkout's own database.
# First run: creates a PostgreSQL 15 cluster in the application folder (loopback only, password
# authentication, a port of its own), the database VANTORADB and CONF/SERVER.XML, asking once for the
# ADMIN password (or taking VANTORA_ADMIN_PASSWORD). Later runs start the cluster when it is down; a
# cluster without CONF/SERVER.XML (an interrupted first run) gets the file again. A start that fails is tried
# again (on another port while the connection file is still to be written). scripts/stop.sh stops it.
# "scripts/run.sh sincrolar" starts the delivery-app synchroniser the same way, on the same application folder
# (so on the same database), once a first "scripts/run.sh" has created it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

which_program=vantora
case "${1:-}" in
  "") ;;
  sincrolar) which_program=sincrolar ;;
  *) echo "run.sh: uso: scripts/run.sh [sincrolar]" >&2; exit 2 ;;
esac

PGBIN=/usr/lib/postgresql/15/bin
export VANTORA_HOME=${VANTORA_HOME:-$root/var}
home=$VANTORA_HOME
pgdata=$home/pgdata
server_xml=$home/CONF/SERVER.XML

as_pg() {
  if [ "$(id -u)" -ne 0 ]; then "$@"; else runuser -u postgres -- "$@"; fi
}

# The port of a new cluster, other than the ones given (tried already): VANTORA_PG_PORT when set (the script's own
# tests), else the first one nobody answers on.
free_port() {
  local p t skip
  for p in ${VANTORA_PG_PORT:-} 55433 55434 55435 55436 55437 55438 55439; do
    skip=0
    for t in "$@"; do [ "$t" = "$p" ] && skip=1; done
    [ "$skip" -eq 1 ] && continue
    if [ "$p" = "${VANTORA_PG_PORT:-}" ] || ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Starts the cluster, trying again when the server does not come up (under load a port nobody answered on can be
# taken by the time the server binds it). While this run writes CONF/SERVER.XML the port may still change, so each
# new try takes another free port; otherwise the port SERVER.XML names is tried again after a pause. A start that
# still fails shows the last lines of the server's log.
start_cluster() {
  local i tried=()
  for ((i = 1; i <= 4; i++)); do
    if as_pg "$PGBIN/pg_ctl" -D "$pgdata" -l "$pgdata/server.log" -w -t 120 start >/dev/null 2>&1; then
      return 0
    fi
    as_pg "$PGBIN/pg_ctl" -D "$pgdata" -m immediate -w stop >/dev/null 2>&1 || true
    [ "$i" -eq 4 ] && break
    if [ "$need_server_xml" -eq 1 ]; then
      tried+=("$port")
      port=$(free_port "${tried[@]}")
      as_pg sed -i "s/^port = .*/port = $port/" "$pgdata/postgresql.conf"
      echo "run.sh: the database server did not start; trying port $port" >&2
    else
      sleep 2
    fi
  done
  echo "run.sh: the database server in $pgdata did not start; last lines of $pgdata/server.log:" >&2
  as_pg tail -n 20 "$pgdata/server.log" >&2 || true
  exit 1
}

xml_escape() {
  local s=$1
  s=${s//&/'&amp;'}; s=${s//</'&lt;'}; s=${s//>/'&gt;'}; s=${s//\"/'&quot;'}
  printf '%s' "$s"
}

# The ADMIN password: VANTORA_ADMIN_PASSWORD, or asked twice on the terminal. Without either it stops.
ask_password() {
  if [ -n "${VANTORA_ADMIN_PASSWORD:-}" ]; then
    admin_pw=$VANTORA_ADMIN_PASSWORD
  elif [ ! -t 0 ]; then
    echo "run.sh: falta a senha do ADMIN: rode num terminal ou defina VANTORA_ADMIN_PASSWORD" >&2
    exit 1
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

# Runs a client tool against the local cluster with the ADMIN password in a private pass file.
with_password() {
  local passfile status
  passfile=$(mktemp)
  printf '127.0.0.1:%s:*:postgres:%s\n' "$port" "$(printf '%s' "$admin_pw" | sed 's/[\\:]/\\&/g')" >"$passfile"
  set +e
  PGPASSFILE=$passfile "$@"
  status=$?
  set -e
  rm -f "$passfile"
  return $status
}

# The port of the cluster, as written in its postgresql.conf.
cluster_port() {
  as_pg sed -n 's/^[[:space:]]*port[[:space:]]*=[[:space:]]*\([0-9][0-9]*\).*/\1/p' "$pgdata/postgresql.conf" | tail -n 1
}

# CONF/SERVER.XML for the local cluster. The password is written in the clear, readable by this user only;
# Vantora rewrites it protected the first time it reads the file.
write_server_xml() {
  mkdir -p "$home/CONF"
  (umask 077
   printf '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="SERVER" fieldtype="string" WIDTH="256"/><FIELD attrname="USER" fieldtype="string" WIDTH="20"/><FIELD attrname="PASS" fieldtype="string" WIDTH="255"/><FIELD attrname="PORT" fieldtype="i4"/><FIELD attrname="DATABASE" fieldtype="string" WIDTH="20"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW SERVER="127.0.0.1" USER="postgres" PASS="%s" PORT="%s" DATABASE="VANTORADB"/></ROWDATA></DATAPACKET>\r\n' \
     "$(xml_escape "$admin_pw")" "$port" >"$server_xml.tmp")
  mv -f "$server_xml.tmp" "$server_xml"
}

# sincrolar reads the installation's database: a first run of the main program creates and upgrades it.
if [ "$which_program" = sincrolar ] && { [ ! -d "$pgdata" ] || [ ! -f "$server_xml" ]; }; then
  echo "run.sh: o banco de $home ainda não existe: rode scripts/run.sh uma vez (cria o banco e CONF/SERVER.XML) e depois scripts/run.sh sincrolar" >&2
  exit 1
fi

# What this run must do is settled (and the password asked) before the set-up and the build.
need_server_xml=0; new_cluster=0
if [ ! -d "$pgdata" ] && [ ! -f "$server_xml" ]; then
  need_server_xml=1; new_cluster=1
  ask_password
elif [ -d "$pgdata" ] && [ ! -f "$server_xml" ]; then
  # An interrupted first run: the cluster is there, its connection file is not. Write it again.
  need_server_xml=1
  port=$(cluster_port)
  if [ -z "$port" ] || [ ! -f "$pgdata/PG_VERSION" ]; then
    echo "run.sh: $pgdata is not a complete database cluster; remove it and run again" >&2
    exit 1
  fi
  ask_password
  echo "run.sh: $server_xml is missing; writing it again for the cluster in $pgdata (port $port)"
fi

# VANTORA_PROGRAM (VANTORA_SINCROLAR_PROGRAM for "sincrolar") runs another program in place of
# build-run/bin/vantora (the script's own tests); then nothing is set up or built. Only the two programs are built,
# optimised, in build-run/ (the tests, fakes and benchmarks are built by scripts/build.sh and scripts/test.sh in build/).
if [ "$which_program" = sincrolar ]; then
  program=${VANTORA_SINCROLAR_PROGRAM:-}
else
  program=${VANTORA_PROGRAM:-}
fi
if [ -z "$program" ]; then
  "$root/scripts/setup-deps.sh"
  BUILD_DIR=$root/build-run BUILD_TYPE=RelWithDebInfo VANTORA_TARGETS="--target vantora sincrolar" "$root/scripts/build.sh"
  program=$root/build-run/bin/$which_program
fi

if [ "$new_cluster" -eq 1 ]; then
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
    [ -n "${port:-}" ] || port=$(cluster_port)
    start_cluster
  fi
fi

if [ "$need_server_xml" -eq 1 ]; then
  if ! with_password "$PGBIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -w -qtAc 'select 1' >/dev/null 2>&1; then
    echo "run.sh: the ADMIN password does not open the database cluster in $pgdata" >&2
    exit 1
  fi
  exists=$(with_password "$PGBIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -w -qtAc \
           "select 1 from pg_database where datname = 'VANTORADB'")
  if [ "$exists" != 1 ]; then
    with_password "$PGBIN/createdb" -h 127.0.0.1 -p "$port" -U postgres -w -E UTF8 -T template0 VANTORADB
  fi
  write_server_xml
fi

# The embedded browser (Qt WebEngine) refuses to start as root with its sandbox on: a root run (a container,
# CI) switches the sandbox off; a normal user's run keeps it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The program never gets the ADMIN password in its environment (where it stays readable for the whole
# run): a new database's ADMIN user gets it through a pipe the program reads once at start-up.
unset VANTORA_ADMIN_PASSWORD
if [ "$need_server_xml" -eq 1 ]; then
  export VANTORA_ADMIN_PASSWORD_FD=3
  exec "$program" 3< <(printf '%s' "$admin_pw")
fi
exec "$program"
