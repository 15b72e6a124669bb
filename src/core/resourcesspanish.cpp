/*
 * Supplies the Spanish wording for the same TCatalogueTexts fields, in the same order as the
 * English catalogue, as a constexpr aggregate with internal linkage. The designated-initializer
 * order must follow the declaration order of TCatalogueTexts. Many literals hold accented letters
 * and the inverted marks ¿ and ¡, so the bytes stored for them depend on the source and execution
 * character sets the compiler uses, and whatever displays them must read that encoding. Option
 * names, launcher.conf keywords such as machine, user, ask, true and false, the word launcher, and
 * SHA1SUMS.minisig stay exactly as in the English texts.
 */
#include "core/resources.h"

namespace kiv {
namespace {

// Latin-American Spanish, in Windows' own words. The placeholders of each
// text are those of its Portuguese text, in the same order.
constexpr TCatalogueTexts kSpanish{
    .sinstallinprogress = "Instalando...",
    .sinstallcomplete = "Instalación completa.",
    .screatedirectories = "La carpeta \"%s\" no existe. ¿Desea crearla?",
    .sfailedtoinstall = "No se pudo continuar con la instalación. Error: %s",
    .scancelinstallationquestion = "¿Está seguro de que desea cancelar la instalación?",
    .scamposobrigatorios = "El campo obligatorio %s está vacío",
    .supdateinprogress = "Actualizando...",
    .supdatefailed = "No se pudo completar la actualización. Error: %s",
    .sstartapplicationfailed = "No se pudo iniciar la aplicación. Error: %s",
    .skillpreviousapplication = "Ya hay una instancia de %s en ejecución. ¿Desea cerrarla?",
    .smsger0043 = "No se pudo establecer comunicación con el KIV Server. ¿Desea revisar la configuración?",
    .satualizelauncher =
        "El programa de instalación de Talvor KIV no está actualizado.\r\n"
        "Se recomienda descargar el instalador más reciente.\r\n"
        "¿Desea continuar con la versión desactualizada?",
    .screatingdirectories = "Creando las carpetas de la instalación...",
    .sdownloadingversionfiles = "Descargando archivos de versión...",
    .sdownloaddescriptorfailed = "No se pudo descargar el archivo de versión. Error del servidor: %s",
    .sloadingversionfiles = "Cargando el archivo de versión...",
    .scomparinglocalfiles = "Comparando archivos locales...",
    .sfilestoheld = "Archivos sin cambios: ",
    .sfilestoinstantaneousupgrade = "Archivos de actualización ya disponibles: ",
    .sfilestodownload = "Archivos que se descargarán: ",
    .sfilestodelete = "Archivos que se eliminarán: ",
    .scopyinginstantaneousupgradefiles = "Copiando los archivos de actualización ya disponibles...",
    .scopyingfile = "Copiando archivo: ",
    .sfilecopied = "Archivo copiado: ",
    .sdownloadingapplicationfiles = "Descargando archivos...",
    .sdownloadingfile = "Descargando archivo: ",
    .sfiledownloaded = "Archivo descargado: ",
    .sdeletingunusedapplicationfiles = "Eliminando archivos que ya no se usan...",
    .sdeletingfile = "Eliminando archivo: ",
    .sfiledeleted = "Archivo eliminado: ",
    .sunwritablelistedname = "Lista de archivos rechazada: Windows no puede escribir el archivo listado %s",
    .slistunchanged = "sin cambios",
    .skillpreviousapplicationfailed =
        "No se pudo cerrar la instancia de %s que está en ejecución, por eso no se puede actualizar ahora. "
        "Error: %s",
    .slistsignaturemissing =
        "La lista de archivos del servidor llegó sin firma (SHA1SUMS.minisig) y fue rechazada: %s",
    .slistsignatureinvalid =
        "La firma de la lista de archivos del servidor no coincide con la clave del editor; la lista fue "
        "rechazada: %s",
    .slistreleaseolder =
        "La lista de archivos del servidor es de una versión anterior a la ya instalada y fue rechazada: %s",
    .sduplicatelistedname = "Lista de archivos rechazada: el archivo %s aparece en ella más de una vez",
    .snotenoughspace =
        "No hay suficiente espacio en disco para la actualización en %s: se necesitan %s y hay %s disponibles",
    .swaitingforotherupdate = "Esperando a que termine otra actualización de esta instalación...",
    .sfolderbusy =
        "Otra ejecución del launcher (quizás de otro usuario) está actualizando la carpeta %s; vuelva a "
        "intentarlo en unos momentos",
    .splacingfiles = "Instalando los archivos de la nueva versión...",
    .sfinishingcutupdate = "Completando la actualización interrumpida...",
    .splacementrolledback = "No se pudo instalar la nueva versión; se conservó la versión anterior. %s",
    .splacementheld =
        "%s\n\nCierre el programa que usa el archivo y vuelva a intentarlo, o inicie la versión actual.",
    .srefetchinglist =
        "Un archivo recibido no coincide con la lista de archivos; descargando la lista de nuevo...",
    .spatchingfile = "Aplicando revisión: ",
    .sfilepatched = "Archivo actualizado por revisión: ",
    .spatchnotused = "Revisión no usada, descargando el archivo completo: ",
    .spatchindexnotused = "Revisiones no usadas, archivos descargados completos: ",
    .sfilelongerthanpublished =
        "El servidor envió más que el tamaño publicado del archivo %s (%s); la descarga se detuvo y la versión "
        "instalada no cambió",
    .sfileshorterthanpublished =
        "El servidor envió el archivo %s incompleto (%s de %s publicados); la versión instalada no cambió",
    .sbytesdownloaded = "%s de %s",
    .spublishedsizesnotused = "Tamaños publicados no usados: ",
    .sreservewouldbebreached =
        "No hay suficiente espacio en disco para la actualización en %s: %s más dejarían menos de %s disponibles "
        "(la versión publicada no indica el tamaño de sus archivos)",

    .suninstallconfirm = "¿Está seguro de que desea quitar %s y todos sus archivos de este equipo?",
    .suninstallkeepuserdata =
        "¿Desea conservar los datos del usuario (configuración, bases de datos locales y registros)?\r\n"
        "Elija \"No\" para eliminarlos también.",
    .suninstallnothing = "%s no está instalado en este equipo. No hay nada que quitar.",
    .suninstallcomplete = "%s se quitó de este equipo.",
    .suninstallfailed =
        "No se pudo completar la desinstalación. Error: %s\r\n"
        "Cierre los programas que usan los archivos y vuelva a ejecutar la desinstalación.",
    .suninstallclientrunning = "La aplicación sigue en ejecución; se canceló la desinstalación.",
    .suninstallneedsadmin = "La desinstalación se debe ejecutar como administrador. Error: %s",
    .ssetupusage =
        "Opciones:\n"
        "  /S                 instalación silenciosa, sin ventanas\n"
        "  /PROXY=host:puerto proxy manual (opcional)\n"
        "  /PROXYUSER=usuario /PROXYPASS=contraseña  autenticación del proxy (opcional)\n"
        "  /NODESKTOP         no crear el icono en el escritorio\n"
        "  /LOG=archivo       registro de la instalación silenciosa\n"
        "  /ALLUSERS          instala para todos los usuarios del equipo\n"
        "  /CURRENTUSER       instala solo para el usuario actual, sin derechos de administrador\n"
        "                     (sin ninguna de las dos: la elección del paquete; si deja elegir,\n"
        "                     todos los usuarios cuando se ejecuta como administrador)\n"
        "  /D=carpeta         carpeta de instalación; siempre la última opción, llega hasta el final de la línea\n"
        "  /uninstall [/S]    quita la instalación (/S: sin preguntas, conserva los datos del usuario);\n"
        "                     con /ALLUSERS o /CURRENTUSER, la de ese modo cuando existen las dos\n"
        "  /?                 muestra estas opciones\n"
        "Código de salida: 0 correcto; distinto de 0 error, con el motivo en el registro y en la salida de "
        "error.\n",
    .ssetupinvalidproxy = "Proxy no válido (use /PROXY=servidor:puerto): ",
    .ssetupunknownoption = "Opción desconocida: ",
    .ssetupinvalidinternaloption = "Opción interna no válida",
    .ssetupuninstallonlysilent = "/uninstall solo acepta /S, /ALLUSERS y /CURRENTUSER",
    .ssetupproxyuserneedsproxy = "/PROXYUSER y /PROXYPASS requieren /PROXY",
    .ssetupoptionsneedsilent = "Estas opciones requieren /S",
    .sinstallneedsadmin = "La instalación se debe ejecutar como administrador. Error: %s",
    .ssetupscopeconflict = "/ALLUSERS y /CURRENTUSER no se pueden usar juntas",
    .ssetupscopeuseronly = "Este programa solo se puede instalar para el usuario actual (/CURRENTUSER)",
    .ssetupscopemachineonly = "Este programa solo se puede instalar para todos los usuarios (/ALLUSERS)",

    .ssummarydownloadfrom = "Descargar la aplicación de: ",
    .ssummarylauncherfolder = "Instalar el launcher en la carpeta: ",
    .ssummaryappfolder = "Instalar la aplicación en la carpeta: ",
    .ssummaryfolder = "Instalar en la carpeta: ",
    .ssummarymenuentries = "Crear entradas en el menú Inicio; ",
    .ssummarydesktopicon = "Crear un icono en el escritorio; ",
    .ssummarymanualproxy = "Configuración manual del proxy: ",
    .ssummaryproxyserver = "Servidor: ",
    .ssummaryproxyport = "Puerto  : ",
    .ssummaryproxyuser = "Usuario : ",
    .ssummarynoproxy = "Sin proxy",
    .ssavingproxyconfiguration = "Guardando el archivo de configuración del proxy...",
    .sdeletingproxyconfiguration = "Eliminando el archivo de configuración del proxy...",
    .sinstallsucceeded = "¡La aplicación se instaló correctamente!",
    .sinstallfailedreport = "¡Error en la instalación de la aplicación!",
    .sclickfinish = "Haga clic en \"Finalizar\" para cerrar el instalador.",
    .sselectfolder = "Examinar...",
    .sinstallscopegroup = "Instalar para",
    .sinstallscopeallusers = "Todos los usuarios de este equipo",
    .sinstallscopecurrentuser = "Solo para mí (sin derechos de administrador)",
    .ssummaryallusers = "Instalar para todos los usuarios del equipo; ",
    .ssummarycurrentuser = "Instalar solo para el usuario actual; ",
    .sproxytitle = "Acceso a Internet",
    .sproxysubtitle = "Complete los campos de configuración",
    .sdetectingproxy = "Detectando el proxy en la configuración de Windows...",
    .swaitingproxydetection = "Esperando la detección del proxy para continuar...",

    .sconfirmationtitle = "Confirmación",
    .serrortitle = "Error",
    .swarningtitle = "Advertencia",
    .syesbutton = "Sí",
    .snobutton = "No",
    .snobuttonplain = "No",
    .sokbutton = "Aceptar",
    .sokbuttonwarning = "Aceptar",
    .sretrybutton = "Reintentar",
    .sgiveupbutton = "Desistir",
    .sstartcurrentbutton = "Iniciar la versión actual",

    .sfileinuse = "El archivo \"%s\" está en uso por %s.",
    .sfileholder = "%s (proceso %s)",
    .sfilelocked = "El archivo \"%s\" está bloqueado por otro programa o es de solo lectura.",
    .sfilereadonlyforeign =
        "El archivo \"%s\" es de solo lectura y pertenece a otro usuario; solo ese usuario o un administrador "
        "puede liberarlo.",
    .sfileimmutable =
        "El archivo \"%s\" está marcado como inmutable y no se puede reemplazar ni eliminar hasta que un "
        "administrador quite esa marca.",

    .swizardcaption = "KIV Desktop - Asistente para la instalación",
    .swelcometitle = "Bienvenido al Asistente para la instalación de KIV.",
    .swelcomemessage =
        "Este asistente instalará KIV en el equipo.\r\n\r\n"
        "Haga clic en \"Siguiente\" para continuar o en \"Cancelar\" para salir del asistente.",
    .sinstallparamstitle = "Parámetros de instalación",
    .sinstallparamssubtitle = "Complete los campos de los parámetros de instalación.",
    .sinstalldirlabel = "Instalar en:",
    .sinstalloptionsgroup = "Opciones de instalación",
    .screatedesktopicon = "Crear un icono en el escritorio.",
    .ssummarytitle = "Resumen de la instalación",
    .ssummarysubtitle = "La instalación realizará los siguientes pasos:",
    .sprogresstitle = "Instalando la aplicación.",
    .sprogresssubtitle = "Se está instalando la aplicación.",
    .sreadytoinstall = "Listo para instalar...",
    .sreporttitle = "Informe de instalación",
    .sreportsubtitle = "Complete los campos de los parámetros de instalación.",
    .sbackbutton = "&Atrás",
    .snextbutton = "&Siguiente",
    .sinstallbutton = "&Instalar",
    .scancelbutton = "&Cancelar",
    .sfinishbutton = "&Finalizar",
    .sproxywindowcaption = "KIV Desktop - Configuración del proxy",
    .sconfirmbutton = "Aceptar",
    .snoproxyoption = "Sin proxy",
    .smanualproxyoption = "Configuración manual del proxy",
    .sproxyserverfield = "Servidor",
    .sproxyportfield = "Puerto",
    .sproxyuserfield = "Usuario",
    .sproxypasswordfield = "Contraseña",
    .sdetectednoproxy = "Detectado: ningún proxy en la configuración de Windows",
    .sdetectedproxy = "Detectado: %s (configuración de Windows)",
    .sdirectconnection = "conexión directa",
    .sdescribedproxy = "proxy %s",
    .sautoconfignoanswer = "La configuración automática (%s) no respondió",
    .ssilentlogerror = "ERROR: ",
    .ssilentlognotinstalled = "Resultado: no se realizó la instalación (código de salida %s)",
    .ssilentlogstart = "Instalación silenciosa de %s, launcher %s, servidor %s",
    .ssilentinvalidfolder = "Carpeta de instalación no válida (indique una ruta completa): ",
    .ssilentlogcurrentuser = "Instalación solo para el usuario actual",
    .ssilentlogallusers = "Instalación para todos los usuarios",
    .ssilentlogfolders = "; carpeta del launcher: %s; carpeta de la aplicación: %s",
    .ssilentlogproxy = "Proxy: ",
    .ssilentlogproxyuser = ", usuario ",
    .ssilentlogcheckingversion = "Comprobando la versión del launcher...",
    .ssilentlogotherversion =
        "Advertencia: el servidor indica otra versión del launcher; la instalación continúa con esta.",
    .ssilentloginstalled = "Resultado: aplicación instalada correctamente (código de salida 0)",
    .sinstallfoldermissing = "No se indicó la carpeta de instalación",
    .sappfoldernotremovable = "No se puede quitar la carpeta de la aplicación: ",
    .scannotdeletefile = "No se pudo eliminar el archivo ",
    .sexceptionheading = "¡Excepción del programa! \r\nSeguimiento de la pila:\r\n\r\n",
    .sexceptionclass = "Clase de excepción: ",
    .sexceptionmessage = "Mensaje: ",
    .sselectfoldertitle = "Seleccionar carpeta",
    .scheckingstagedfiles = "Comprobando los archivos de la nueva versión ya descargados...",
    .sstagedlistoffline = "Servidor fuera de alcance: instalando la versión descargada mientras la aplicación estaba abierta",
    .ssilentlogupgradecurrentuser = "Actualización de la instalación existente solo para el usuario actual",
    .ssilentlogupgradeallusers = "Actualización de la instalación existente para todos los usuarios",
    .ssilentlogkeptproxy = "Sin proxy; se conserva la configuración de proxy de la instalación",
    .scannotmove = "No se puede mover \"%s\" a \"%s\"",
    .scannotreplace = "No se puede reemplazar \"%s\"",
    .scannotcopy = "No se puede copiar \"%s\" en \"%s\"",
    .scannotdelete = "No se puede eliminar \"%s\"",
    .scannotrename = "No se puede cambiar el nombre de \"%s\" a \"%s\"",
    .scannotopenfile = "No se puede abrir el archivo \"%s\"",
    .scannotcreatefile = "No se puede crear el archivo \"%s\"",
    .scannotwritefile = "No se puede escribir el archivo \"%s\"",
    .scannotreadfile = "No se puede leer el archivo \"%s\"",
    .scannotsavefile = "No se puede guardar \"%s\" en el disco",
    .sstreamreaderror = "Error de lectura de archivo",
    .sstreamwriteerror = "Error de escritura de archivo",
    .sstreamseekerror = "Error de posicionamiento en el archivo",
    .sinvalidstreamposition = "Posición de archivo no válida",
    .scannotopenfolder = "No se puede abrir la carpeta \"%s\"",
    .scannotcreatefolder = "No se puede crear la carpeta \"%s\"",
    .snotafolder = "\"%s\" no es una carpeta",
    .sinvalidpath = "Ruta no válida \"%s\"",
    .sfolderchangedwhileread = "No se puede abrir la carpeta \"%s\": \"%s\" cambió mientras se leía",
    .slinkedfolder =
        "La carpeta \"%s\" es un vínculo (%s) creado por otro usuario; por seguridad, el launcher no la usa.",
    .slinkedfolderowner =
        "La carpeta \"%s\" no se usa: \"%s\" es un vínculo simbólico creado por otro usuario (uid %s), que podría "
        "llevar a la actualización a escribir o eliminar archivos fuera de la carpeta de la aplicación.",
    .snotasymlink = "\"%s\" no es un vínculo simbólico",
    .scannotcreatelink = "No se puede crear el vínculo \"%s\"",
    .scannotswitchlink = "No se puede cambiar \"%s\" en un solo paso en Windows",
    .scannotstart = "No se puede iniciar \"%s\"",
    .scannotstartadmin = "No se puede iniciar \"%s\" como administrador",
    .scannotprepareprocess = "No se puede preparar el inicio de un programa",
    .scannotwaitprocess = "No se puede esperar a que termine un programa",
    .scannotreadexitcode = "No se puede leer el código de salida de un programa",
    .scannotendprocess = "No se puede finalizar el proceso %s",
    .scannotopenlockfile = "No se puede abrir el archivo de bloqueo \"%s\"",
    .scannotlock = "No se puede bloquear \"%s\"",
    .stempfoldermissing = "No se encuentra la carpeta temporal",
    .scannotcreatetempfolder = "No se puede crear una carpeta en \"%s\"",
    .scannotcopylaunchertemp = "No se puede copiar el launcher en la carpeta temporal",
    .scannotstartremoval = "No se puede iniciar la eliminación del launcher",
    .sregistrykeynotcreated = "No se puede crear la clave del Registro \"%s\"",
    .sregistrykeynotdeleted = "No se puede eliminar la clave del Registro \"%s\"",
    .sregistryvaluenotset = "No se puede escribir el valor del Registro \"%s\"",
    .sregistryvaluetype = "El valor del Registro \"%s\" no es del tipo esperado",
    .scannotcreateshortcut = "No se puede crear el acceso directo \"%s\"",
    .sshortcutnofolder = "No se puede crear el acceso directo \"%s\": Windows no indicó su carpeta",
    .siconpictureempty = "La imagen del icono está vacía",
    .scannotwriteicon = "No se puede escribir el archivo de icono \"%s\"",
    .sunknownpicture = "Formato de imagen desconocido: %s",
    .stransfercancelled = "transferencia cancelada",
    .szipnotfound = "El paquete no contiene un archivo ZIP incrustado",
    .szipcorrupt = "Archivo ZIP dañado %s",
    .szipcrc = "Suma de comprobación CRC no válida al descomprimir %s",
    .szipmethod = "Formato de compresión no admitido %s",
    .szipdataerror = "Error de descompresión: %s",
    .sinvalidboolean = "\"%s\" no es un valor booleano válido (true o false).",
    .sinvalidinteger = "\"%s\" no es un número entero válido",
    .sconfignotfound = "No se encontró launcher.conf en el archivo ZIP incrustado de %s",
    .sconfignegative = "%s: \"%s\" es negativo",
    .sconfiginstallscope = "InstallScope: \"%s\" no es machine, user ni ask",
    .sconfigonlyadmin = "OnlyAdmin=true solo es compatible con InstallScope=machine",
    .sconfignofolder = "No se puede determinar la carpeta %s",
    .scannotcreatelogfolder = "No se puede crear la carpeta de registro \"%s\"",
    .scannotopenlogfile = "No se puede abrir el archivo de registro \"%s\"",
    .sfolderinplaceoffile = "La carpeta \"%s\" ocupa el lugar de un archivo de la versión anterior",
    .sfileinplaceoffolder = "El archivo \"%s\" ocupa el lugar de una carpeta de la nueva versión",
    .slinkinplaceoffile = "El vínculo \"%s\" ocupa el lugar de un archivo de la nueva versión y no se pudo eliminar",
    .sfullfolderinplaceoffile = "La carpeta \"%s\" ocupa el lugar de un archivo de la nueva versión y no está vacía",
    .sfileinthewaykept =
        "El archivo \"%s\" ocupa el lugar de \"%s\" de la nueva versión y no se elimina: es un archivo de la lista o "
        "está protegido por los patrones ignorados",
    .sfiledigestmismatch =
        "El archivo \"%s\" recibido del servidor no coincide con la lista de archivos: SHA-1 esperado %s, obtenido %s",
    .sarchivemissesfile = "El archivo \"%s\" de la lista no vino en el archivo comprimido \"%s\"",
    .spatchwrongsize = "el parche no tiene el tamaño que indica el índice",
    .spatchdigestmismatch = "el resultado no coincide con la lista: SHA-1 esperado %s, obtenido %s",
    .slistedlaunchername = "Lista de archivos rechazada: el nombre \"%s\" pertenece al launcher",
    .sstagingcancelled = "preparación de la versión descargada interrumpida",
    .swriteoutsidefolder = "No se puede escribir \"%s\" fuera de \"%s\"",
    .sinvalidproxyport = "Puerto de proxy no válido \"%s\"",
    .sresponsetoolarge = "%s respuesta mayor que el límite de %s bytes; transferencia interrumpida",
    .sencodedcontinuation = "%s Content-Encoding: %s en una continuación pedida sin codificación",
};

}  // namespace

// Returns the Spanish catalogue by const reference. It is constant-initialized and has static
// storage duration, so the reference is usable even before main and remains valid until the
// program ends, with the same object on every call.
const TCatalogueTexts& SpanishTexts() { return kSpanish; }

}  // namespace kiv
