/*
 * Gives the same tools their texts in Latin-American Spanish, filling the TToolTexts fields in the
 * same order as the English table, since designated initializers must follow declaration order.
 * SpanishToolTexts hands the table out by reference. The help texts are raw string literals with
 * their lines wrapped for Spanish, and their options, file names and the nginx example are
 * unchanged. The one-line messages carry the same %s placeholders as their English counterparts,
 * in the same order: tkivpublishpatch, for example, keeps four and tkivpackcatalogueplaceholders
 * keeps three. Only the words around the placeholders differ.
 */
#include "tooltexts.h"

namespace kiv {
namespace {

// The tools' texts in Latin-American Spanish.
const TToolTexts kSpanish{
    .tkivpackhelp = R"(Uso:
  kivpack --launcher LAUNCHER.exe --config launcher.conf [--icon icon.png]
          [--splash splash.png] [--welcome welcome.png]
          [--messages IDIOMA.txt]... --output PAQUETE.exe
  kivpack --show PAQUETE.exe
  kivpack --template
  kivpack --help

Sin --show, escribe en PAQUETE.exe el ejecutable del launcher seguido de un
archivo ZIP (Deflate, desplazamientos contados desde el inicio del archivo ZIP)
con icon.png, splash.png, welcome.png (los que se indiquen), launcher.conf y
cada catálogo de --messages. Antes de escribir, lee launcher.conf con las
reglas del propio launcher y rechaza:
  - un archivo que empieza con una BOM (marca de orden de bytes);
  - una clave conocida oculta por espacios alrededor de "=" (ProgramName = X);
  - UniqueInstance que no sea true, false o un número;
  - CheckUpdateProgramExitCode que no sea un entero de 32 bits;
  - la falta de ProgramName, BaseURL, LauncherExecutablePath o AppExecutablePath;
decodifica cada imagen PNG y rechaza un catálogo al que le falte un mensaje,
que tenga un mensaje que el launcher no conoce o cuyos marcadores (%s, %d y su
orden) difieran de los del texto en portugués, nombrando cada uno. El nombre
del archivo de un catálogo es su idioma (fr.txt, pt-PT.txt). Después de
escribir, vuelve a leer el paquete con el lector del launcher. La escritura
pasa por un archivo temporal junto al destino: un error no deja un paquete a
medio escribir.

Con --show, escribe en la salida estándar el launcher.conf de PAQUETE.exe.
Con --template, escribe el catálogo en inglés, la plantilla de uno nuevo.

Código de salida: 0 éxito, 1 error, 2 uso incorrecto.
)",
    .tkivpackseehelp = "(kivpack --help muestra el uso)",
    .tkivpackmissingvalue = "falta el valor de %s",
    .tkivpackunknownoption = "opción desconocida: %s",
    .tkivpackshowalone = "--show no se combina con las opciones de escritura",
    .tkivpackmissingoption = "falta %s",
    .tkivpackwritten = "paquete escrito en %s",
    .tkivpublishhelp = R"(Uso: kivpublish [opciones] CARPETA_DE_VERSION
     kivpublish --keygen CLAVE.key

Prepara la carpeta de una versión del cliente para servirla al launcher:
  SHA1SUMS    una línea por archivo: SHA-1 (40 dígitos hexadecimales), dos
              espacios y la ruta relativa con "/"; para un archivo que viaja
              en un archivo comprimido, la ruta va seguida de "@kiv@" y del
              nombre de ese archivo comprimido.
  VERSAOINFO  "launcherVersion" seguido directamente de la versión del
              launcher (por ejemplo launcherVersion1.0).
  *.kivzip    con --archive, archivos ZIP (Deflate) con los archivos que
              coinciden con los patrones; el launcher descarga cada uno una
              vez y lo extrae en la carpeta donde está.
  SHA1SUMS.sizes
              el tamaño de todo lo que descarga el launcher: una línea
              "SHA1 tamaño ruta" por archivo descargado solo (el SHA-1 de la
              lista) y por archivo comprimido (el SHA-1 de las líneas de la
              lista que lo nombran). Antes de la primera descarga, el launcher
              comprueba que el disco admite la suma, muestra el progreso en
              bytes y corta cualquier respuesta del servidor en el primer byte
              que supere el tamaño publicado (también las de gzip o zstd,
              contadas decodificadas). Con --sign también se firma
              (SHA1SUMS.sizes.minisig, con el mismo número de publicación), y
              un launcher con UpdatePublicKey solo usa los tamaños con esa
              firma. Los launchers antiguos lo ignoran; SHA1SUMS no cambia.

Opciones:
  --archive NOMBRE.kivzip=PATRON[,PATRON...]
              Empaqueta en el archivo comprimido NOMBRE.kivzip (ruta relativa
              a la carpeta) los archivos que coinciden con uno de los
              patrones. Un patrón es una ruta exacta, una carpeta terminada en
              "/" o una máscara con "*" (cualquier secuencia, "/" incluida) y
              "?" (un carácter), sin distinguir mayúsculas. Los archivos deben
              estar debajo de la carpeta del archivo comprimido. Se puede
              repetir; el primero que coincide se queda con el archivo.
  --link VINCULO
              Publicación atómica en una carpeta ya servida: VINCULO es la ruta
              que sirve el servidor web, un vínculo simbólico a la carpeta de
              la versión actual (o todavía nada). La nueva versión se arma en
              CARPETA_DE_VERSION, una carpeta nueva junto a la actual; una vez
              todo escrito y comprobado, VINCULO pasa a apuntar a ella con un
              único rename. El launcher ve la versión antigua completa o la
              nueva completa, nunca una mezcla. (No disponible en Windows.)
  --delta-from CARPETA_ANTERIOR
              Carpeta de una versión ya publicada (con su SHA1SUMS); se puede
              repetir para las últimas versiones. Para cada archivo que cambió
              desde entonces (misma ruta, otro SHA-1), escribe en kivdeltas/
              un parche zstd del archivo antiguo al nuevo, cuando queda por
              debajo del 60% del archivo nuevo comprimido, y enumera los
              parches en SHA1SUMS.deltas ("SHA1-nuevo SHA1-antiguo ruta
              tamaño" por línea). Con --sign, SHA1SUMS.deltas también se firma
              (SHA1SUMS.deltas.minisig, con el mismo número de publicación). El
              launcher aplica el parche al archivo que tiene, comprueba el
              resultado con SHA1SUMS y, si algo falla, descarga el archivo
              completo; SHA1SUMS conserva su formato y los launchers antiguos
              descargan archivos completos.
  --reproducible-jars
              Antes de enumerar, rehace cada .jar de la carpeta de forma
              reproducible: entradas sin compresión, fecha y hora fijas, orden
              fijo (META-INF/MANIFEST.MF primero); la JVM lee el jar como
              antes. Los bytes de un jar pasan a depender solo de su
              contenido, y el parche entre dos versiones lleva solo las clases
              que cambiaron. Modifica los jars de la carpeta publicada (cada
              uno reemplazado de una vez); nunca es el valor predeterminado.
  --precompress
              Escribe junto a cada archivo descargado solo una copia gzip
              (NOMBRE.gz, nivel 9), que se conserva solo si es más pequeña,
              para que el servidor la entregue a los clientes que aceptan gzip
              (nginx: "gzip_static on;"). SHA1SUMS sigue enumerando solo los
              archivos; el launcher comprueba el SHA-1 de lo que decodifica.
              Sin --precompress, se elimina un NOMBRE.gz junto a NOMBRE (una
              copia de una publicación anterior).
  --launcher-version V
              Versión del launcher que espera el servidor (3 caracteres;
              predeterminada 1.0).
  --sign CLAVE.key
              Firma SHA1SUMS con la clave secreta de minisign CLAVE.key (creada
              con --keygen o con "minisign -G") y escribe SHA1SUMS.minisig en
              el formato de minisign (Ed25519, BLAKE2b), con el comentario de
              confianza "timestamp:T<tab>file:SHA1SUMS<tab>hashed<tab>release:N".
              Un launcher con UpdatePublicKey en launcher.conf acepta la lista
              solo con esa firma y nunca una publicación con un número menor
              que el mayor que aceptó. También firma SHA1SUMS.sizes y, con
              --delta-from, SHA1SUMS.deltas. Sin --sign, se eliminan las firmas
              antiguas (*.minisig).
  --release N Número de publicación en la firma (entero; predeterminado: los
              segundos desde 1970 en UTC, que crecen con cada publicación).
  --keygen CLAVE.key
              Genera un par de claves de minisign: la clave secreta en
              CLAVE.key y la pública en CLAVE.pub (ninguna debe existir).
              Escribe la línea de la clave pública para UpdatePublicKey de
              launcher.conf.

Contraseña de la clave secreta: de la variable de entorno
KIVPUBLISH_KEY_PASSWORD o, sin ella, se pide en la terminal (sin eco); nunca
en la línea de comandos. Con --keygen, una contraseña vacía
(KIVPUBLISH_KEY_PASSWORD definida y vacía) escribe la clave sin cifrar, como
"minisign -G -W". Una clave sin cifrar (minisign -W) no pide contraseña.
  -q, --quiet Sin mensajes de progreso.
  -h, --help  Esta ayuda.

Los archivos SHA1SUMS, SHA1SUMS.sizes, SHA1SUMS.deltas, VERSAOINFO, *.kivzip y
kivdeltas/*.zstpatch que ya están en la carpeta no forman parte de la versión
y se reemplazan. Las rutas que el launcher rechazaría (con "..", ":", "\",
"@kiv@", caracteres que Windows prohíbe o nombres que solo difieren en
mayúsculas) detienen la publicación. Todo lo escrito se comprueba volviéndolo
a leer con el lector del propio launcher.

Ejemplo:
  kivpublish --archive app/lib/libs.kivzip='app/lib/*.jar' /srv/kiv/current/win32

Publicación en una carpeta servida (el servidor sirve /srv/kiv/current/win32,
un vínculo simbólico a /srv/kiv/releases/win32-41):
  cp -a /build/client /srv/kiv/releases/win32-42
  kivpublish --sign kiv.key --link /srv/kiv/current/win32 /srv/kiv/releases/win32-42

Cómo servir la carpeta (sirve cualquier servidor de archivos estáticos; el
launcher pide BaseURL + "/" + nombre; SHA1SUMS con "Cache-Control: no-cache" y
los validadores de la última respuesta, y cada archivo con "?i=" y el SHA-1 de
la lista, una URL por contenido que una caché puede guardar). Con nginx:

  map $uri $kiv_cache {
    ~/(SHA1SUMS(\.minisig|\.deltas|\.deltas\.minisig|\.sizes|\.sizes\.minisig)?|VERSAOINFO)$  "no-cache";
    default                                      "public, max-age=86400";
  }
  server {
    listen 80;
    server_name updates.example.com;
    location /client/kiv/ {
      alias /srv/kiv/;
      types { application/octet-stream kivzip; text/plain SHA1SUMS VERSAOINFO; }
      default_type application/octet-stream;
      add_header Cache-Control $kiv_cache;
      gzip_static on;             # NOMBRE.gz de --precompress a los clientes que aceptan gzip
      location ~ /SHA1SUMS$ {     # SHA1SUMS comprimido al vuelo
        gzip on; gzip_types *; gzip_min_length 1;
        add_header Cache-Control $kiv_cache;
      }
    }
  }

Con HTTPS, "listen 443 ssl http2;" permite al launcher descargar muchos
archivos por una sola conexión (HTTP/2).

y en launcher.conf: BaseURL=http://updates.example.com/client/kiv/current/win32

Código de salida: 0 si todo sale bien; 1 ante cualquier error (con el mensaje
en stderr); 2 por opciones no válidas.
)",
    .tkivpublishseehelp = "Use kivpublish --help para obtener ayuda.",
    .tkivpublisharchiveneeds = "--archive necesita NOMBRE.kivzip=PATRON[,PATRON...]",
    .tkivpublishlinkneeds = "--link necesita la ruta del vínculo servido",
    .tkivpublishdeltaneeds = "--delta-from necesita la carpeta de una versión publicada",
    .tkivpublishlauncherneeds = "--launcher necesita el paquete del launcher",
    .tkivpublishversionneeds = "--launcher-version necesita un valor",
    .tkivpublishsignneeds = "--sign necesita el archivo de la clave secreta",
    .tkivpublishreleaseneeds = "--release necesita un número entero",
    .tkivpublishkeygenneeds = "--keygen necesita el archivo de la clave secreta",
    .tkivpublishunknownoption = "opción desconocida \"%s\"",
    .tkivpublishtwofolders = "se indicó más de una carpeta",
    .tkivpublishkeygenalone = "--keygen no publica; úselo solo",
    .tkivpublishnofolder = "falta la carpeta de la versión",
    .tkivpublishreleaseneedssign = "--release solo es válido con --sign",
    .tkivpublishkeypassword = "Contraseña de la clave secreta: ",
    .tkivpublishnewkeypassword = "Contraseña de la nueva clave (vacía: sin cifrar): ",
    .tkivpublishrepeatpassword = "Repita la contraseña: ",
    .tkivpublishpasswordsdiffer = "las contraseñas no coinciden",
    .tkivpublishpasswordneeded = "la clave pide contraseña: defina %s o ejecute kivpublish en una terminal",
    .tkivpublishkeypair = "clave secreta %sen %s, clave pública en %s",
    .tkivpublishunencrypted = "(sin cifrar) ",
    .tkivpacklauncherfile = "launcher %s",
    .tkivpacklauncherzip =
        "launcher %s: ya termina con un archivo ZIP (¿un paquete?); use el ejecutable del launcher sin paquete",
    .tkivpacklaunchersigned =
        "launcher %s: ya está firmado; arme el paquete con el ejecutable sin firmar y firme el paquete",
    .tkivpackbom =
        "launcher.conf: empieza con la marca de orden de bytes (BOM) de UTF-8, que el launcher leería como parte de la "
        "primera clave; guarde el archivo en UTF-8 sin BOM",
    .tkivpackspacedkey =
        "launcher.conf, línea %s: la clave %s no se reconoce por los espacios alrededor de \"=\" (nombre leído: "
        "\"%s\")",
    .tkivpackbadvalue = "launcher.conf, clave %s: %s",
    .tkivpackmissingkey = "launcher.conf: falta la clave %s (o está vacía)",
    .tkivpackreadback = "verificación: %s leído del paquete difiere del original",
    .tkivpacknoconf = "%s: el paquete no contiene launcher.conf",
    .tkivpublishcannotwrite = "No se puede escribir \"%s\"",
    .tkivpublishbackslash = "contiene \"\\\", que el launcher lee como separador",
    .tkivpublishmarker = "contiene el marcador \"@kiv@\" de la lista",
    .tkivpublishfoldernotfound = "No se encontró la carpeta de la versión: \"%s\"",
    .tkivpublishversionlength = "La versión del launcher debe tener 3 caracteres (por ejemplo 1.0): \"%s\"",
    .tkivpublishnolink =
        "--link no es posible en este sistema: Windows no cambia un vínculo de carpeta en un solo paso",
    .tkivpublishnotalink =
        "\"%s\" no es un vínculo simbólico: cambie el nombre de la carpeta servida y vuelva a publicar con --link, que "
        "crea el vínculo",
    .tkivpublishlinkserves = "\"%s\" ya sirve la carpeta \"%s\": publique en una carpeta nueva, junto a ella",
    .tkivpublishlauncherneedssign =
        "--launcher necesita --sign: un launcher solo adopta el paquete con la firma del publicador",
    .tkivpublisharchivenamerefused = "Nombre de archivo comprimido rechazado \"%s\": %s",
    .tkivpublisharchivesuffix = "El nombre del archivo comprimido debe terminar en .kivzip: \"%s\"",
    .tkivpublisharchivenopattern = "Ningún patrón para el archivo comprimido \"%s\"",
    .tkivpublisharchiverepeated = "Archivo comprimido repetido: \"%s\"",
    .tkivpublishpathrefused = "Ruta rechazada \"%s\": %s",
    .tkivpublishemptyfolder = "La carpeta de la versión no tiene archivos: \"%s\"",
    .tkivpublishcaseclash = "Nombres que solo difieren en mayúsculas: \"%s\" y \"%s\"",
    .tkivpublishoutsidearchive =
        "\"%s\" no está debajo de la carpeta del archivo comprimido \"%s\" (el launcher lo extrae en la carpeta de "
        "este)",
    .tkivpublisharchivenofiles = "Ningún archivo coincide con los patrones de \"%s\"",
    .tkivpublishjarfailed = "\"%s\" no se pudo rehacer (--reproducible-jars): %s",
    .tkivpublishcannotread = "No se puede leer \"%s\"",
    .tkivpublisharchivediffers = "El archivo comprimido \"%s\" leído de nuevo difiere en \"%s\"",
    .tkivpublisharchiveincomplete = "El archivo comprimido \"%s\" leído de nuevo no tiene todos los archivos",
    .tkivpublishsignaturerelease = "%s no indica la publicación %s",
    .tkivpublishnotreadback = "%s no se vuelve a leer completo",
    .tkivpublishcannotremovecopy = "No se puede eliminar la copia comprimida antigua \"%s\"",
    .tkivpublishversioninfo = "VERSAOINFO leído de nuevo no indica la versión %s",
    .tkivpublishlistnotreadback = "SHA1SUMS escrito no se vuelve a leer completo",
    .tkivpublishlistdiffers = "SHA1SUMS leído de nuevo difiere en la línea %s",
    .tkivpublishpackagerefused = "Paquete del launcher rechazado \"%s\": %s",
    .tkivpublishpackagetoolarge = "demasiado grande para un paquete del launcher",
    .tkivpublishpackagenoversion = "no es un ejecutable con recurso de versión (de él sale la compilación)",
    .tkivpublishpackageconfig = "la configuración incrustada no permite iniciar: %s",
    .tkivpublishpackagenokey =
        "la configuración incrustada no tiene UpdatePublicKey; un launcher que lo adoptara aceptaría listas sin firma",
    .tkivpublishcannotcreatefolder = "No se puede crear la carpeta \"%s\"",
    .tkivpublishcannotcopypackage = "No se puede copiar el paquete a \"%s\"",
    .tkivpublishcopysize = "La copia del paquete en \"%s\" no tiene el tamaño del original",
    .tkivpublishsodium = "no se pudo inicializar libsodium",
    .tkivpublishnotkeyfile = "\"%s\" no es un archivo de clave de minisign",
    .tkivpublishscryptmemory = "memoria insuficiente para derivar la clave de la contraseña (scrypt)",
    .tkivpublishkeyexists = "\"%s\" ya existe; no se reemplazó",
    .tkivpublishnotsecretkey = "\"%s\" no es una clave secreta de minisign (Ed25519)",
    .tkivpublishkeycipher = "\"%s\": clave secreta cifrada de un modo desconocido",
    .tkivpublishwrongpassword = "contraseña incorrecta para la clave secreta \"%s\"",
    .tkivpublishkeydamaged = "\"%s\": clave secreta dañada (suma de verificación)",
    .tkivpublishsignaturemismatch = "la firma generada no se verifica",
    .tkivpublishzstdmemory = "sin memoria para el compresor",
    .tkivpublishzstdlevel = "nivel",
    .tkivpublishzstdsize = "tamaño",
    .tkivpublishzstdcompress = "compresión",
    .tkivpublishzstdwindow = "ventana",
    .tkivpublishzstdprefix = "prefijo",
    .tkivpublishtoolarge = "\"%s\" es demasiado grande",
    .tkivpublishnotrelease = "\"%s\" no es una versión publicada: sin SHA1SUMS legible",
    .tkivpublishchanged = "\"%s\" cambió durante la publicación",
    .tkivpublishjartwice = "la entrada \"%s\" aparece dos veces",
    .tkivpublishjarunread = "la entrada \"%s\" no se leyó",
    .tkivpublishjardiffers = "el jar rehecho difiere del original",
    .tkivpublishgzipinit = "zlib: no se puede comprimir \"%s\"",
    .tkivpublishgzipfailed = "zlib: error al comprimir \"%s\"",
    .tkivpublishcannotremove = "No se puede eliminar \"%s\"",
    .tkivpublishcopydiffers = "La copia comprimida de \"%s\" leída de nuevo difiere del archivo",
    .tziptoolarge = "Archivo comprimido mayor que 4 GiB",
    .tzipdeflateinit = "zlib: falló deflateInit2",
    .tzipdeflate = "zlib: falló deflate",
    .tziptoomany = "Demasiados archivos para un archivo comprimido",
    .tkivpublishreading = "Leyendo la carpeta %s",
    .tkivpublishjarrewritten = "Jar rehecho de forma reproducible: %s",
    .tkivpublishhashing = "Calculando SHA-1",
    .tkivpublishzipping = "Empaquetando %s",
    .tkivpublishchecking = "Comprobando lo que se escribió",
    .tkivpublishdeltas = "Calculando parches",
    .tkivpublishcompressing = "Comprimiendo",
    .tkivpublisholdcopyremoved = "Copia comprimida antigua eliminada: %s (publicación sin --precompress)",
    .tkivpublishlauncherpublished = "Launcher %s publicado en %s",
    .tkivpublishlistsigned = "SHA1SUMS firmado con la clave %s, publicación %s",
    .tkivpublisholdsignatureremoved = "SHA1SUMS.minisig anterior eliminado (publicación sin --sign)",
    .tkivpublishlinkswitched = "%s ahora apunta a %s",
    .tkivpublishcompressedcopies = "%s copias comprimidas (.gz): %s de %s bytes",
    .tkivpublishsummary = "Se publicaron %s archivos (%s en %s archivos comprimidos, %s parches)",
    .tkivpublishnopatch = "Sin parche para %s: %s",
    .tkivpublishnopatchmissing = "no está en %s",
    .tkivpublishnopatchlimit = "mayor que el límite de los parches",
    .tkivpublishnopatchchanged = "el archivo en %s no coincide con la lista de allí",
    .tkivpublishnopatchlarge = "%s bytes, el archivo entero comprimido ocupa %s",
    .tkivpublishpatch = "Parche de %s: %s bytes (archivo: %s, comprimido: %s)",
    .tkivpacknotalanguage = "%s: el nombre del archivo no es una etiqueta de idioma (fr.txt, pt-PT.txt)",
    .tkivpackcatalogueatline = "línea %s: %s",
    .tkivpackcataloguemissing = "falta el mensaje %s",
    .tkivpackcatalogueunknown = "el mensaje %s no es un mensaje del launcher",
    .tkivpackcatalogueduplicate = "el mensaje %s aparece más de una vez",
    .tkivpackcatalogueplaceholders =
        "el mensaje %s tiene los marcadores \"%s\" donde el texto en portugués tiene \"%s\"",
    .tkivpacknotamessage = "no es un mensaje (nombre=texto): %s",
};

}  // namespace

// Returns kSpanish by reference, and it stays valid for the whole run. As in English,
// tkivpublishunencrypted ends in a space to fit the "%sen" of tkivpublishkeypair, giving "clave
// secreta (sin cifrar) en k.key", or "clave secreta en k.key" when the argument is empty. Several
// long texts are split into adjacent literals that are joined at compile time. The trailing space
// of each piece ("nombre leído: ", "de la ", "carpeta de ") is what keeps words apart in the
// joined text. Deleting one of those spaces runs two words together without any compile error.
const TToolTexts& SpanishToolTexts() { return kSpanish; }

}  // namespace kiv
