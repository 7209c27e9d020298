# shellcheck shell=bash
# Sondel's folder and Microsip's connection catalogue, as the scripts and the
# shell tests write them for Tornavel to read; sourced, not run.
#
#   sondel_folder FOLDER PREFIX CONNECTION COMPANY DATADIR [SERVER]
#   sondel_ini FOLDER CONNECTION COMPANY
#   sondel_catalogue PREFIX CONNECTION DATADIR [SERVER]

# Sondel's client settings, FOLDER/SondelCliente.ini, naming the connection
# and the company, with the CR LF line ends Sondel writes on Windows.
sondel_ini() {
    local folder=$1 connection=$2 company=$3
    mkdir -p "$folder"
    printf '[sondel_cliente]\r\nconexion=%s\r\nempresa=%s\r\n' "$connection" "$company" >"$folder/SondelCliente.ini"
}

# Text for an XML element: a folder's name may hold any of these.
sondel_xml_text() {
    local s=${1//"&"/"&amp;"}
    s=${s//"<"/"&lt;"}
    printf '%s' "${s//">"/"&gt;"}"
}

# Microsip's catalogue in the Wine prefix PREFIX (where Tornavel looks on
# Linux, and where a Windows program under Wine finds its common
# application-data folder), with one entry: CONNECTION's company databases lie
# in the folder DATADIR on SERVER. SERVER is given as the Firebird client
# names it (host, or host/port) and written as Microsip writes it (host:port);
# with no SERVER, DATADIR is a plain local path. The entry's element is the
# connection's name between underscores, as Microsip writes it.
sondel_catalogue() {
    local prefix=$1 connection=$2 datadir=$3 server=${4:-} dir=$1/drive_c/ProgramData/Microsip
    local server_element=
    [[ -z $server ]] ||
        server_element="<Nombre_del_servidor>$(sondel_xml_text "${server/\//:}")</Nombre_del_servidor>"
    mkdir -p "$dir"
    cat >"$dir/ProgramData.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ProgramData>
  <LocalMachine>
    <Software>
      <Microsip>
        <Conexiones>
          <_${connection}_>
            ${server_element}<Directorio_de_datos>$(sondel_xml_text "${datadir%/}/")</Directorio_de_datos>
          </_${connection}_>
        </Conexiones>
      </Microsip>
    </Software>
  </LocalMachine>
</ProgramData>
XML
}

# Both: a Sondel folder whose settings name CONNECTION and COMPANY, and the
# catalogue entry in PREFIX that says where CONNECTION's databases lie.
sondel_folder() {
    local folder=$1 prefix=$2 connection=$3 company=$4 datadir=$5 server=${6:-}
    sondel_ini "$folder" "$connection" "$company"
    sondel_catalogue "$prefix" "$connection" "$datadir" "$server"
}
