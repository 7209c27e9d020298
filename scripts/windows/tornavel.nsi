; The Windows installer of Tornavel, made by scripts/windows/make-installer:
;   makensis -DVERSION=1.2.2.0 -DARCH=x86|x64 -DSTAGE=folder -DFILES=files.nsh
;            -DICON=tornavel.ico -DOUTFILE=tornavel-1.2.2.0-setup.exe tornavel.nsi
;
; Installs the program with its DLLs in a folder of its own, and makes the
; Start-menu and desktop shortcuts start it in Sondel's folder, where it reads
; Sondel's settings: the Windows twin of tornavel-crear-acceso.
;
; Silent:  tornavel-VERSION-setup.exe /S /SONDEL=C:\Sondel [/D=C:\otra\carpeta]
;          (without /SONDEL, the folder of an earlier installation; exit
;          status 2 when there is none). Warnings go to instalacion.log in the
;          program's folder, in both modes.
; Uninstall silently: "...\uninstall.exe" /S, as QuietUninstallString says.
;
; The Firebird client (fbclient.dll) is not shipped: the ERP's installation
; brings the one every program of the workstation uses.

Unicode true
ManifestDPIAware true
!ifdef SIGN
  ; The uninstaller is signed before it is packed into the installer, and the
  ; installer once it is written.
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef PUBLISHER
  !define PUBLISHER "Tornavel"  ; placeholder until the business names one
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tornavel"
!define SETTINGS_KEY "Software\Tornavel"

; The program loads the client of its own architecture, and no other.
!if ${ARCH} == "x64"
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Tornavel"
  !define CLIENT_BITS "Tornavel es un programa de 64 bits: necesita el cliente de Firebird de 64 bits"
!else
  Target x86-unicode
  InstallDir "$PROGRAMFILES\Tornavel"
  !define CLIENT_BITS "Tornavel es un programa de 32 bits: necesita el cliente de Firebird de 32 bits"
!endif

Name "Tornavel"
OutFile "${OUTFILE}"
BrandingText "Tornavel ${VERSION}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include x64.nsh

Var SondelDir
Var FbclientFound

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY

; A second folder page, for Sondel's folder rather than the program's.
!define MUI_PAGE_HEADER_TEXT "Carpeta de Sondel"
!define MUI_PAGE_HEADER_SUBTEXT "Elija la carpeta en la que está instalado Sondel."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Tornavel se abre en la carpeta de Sondel, la que tiene SondelCliente.ini o SondelServidor.ini, y lee de ahí qué conexión y qué empresa usar. Los accesos del menú Inicio y del escritorio abrirán Tornavel en esa carpeta."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Carpeta de Sondel"
!define MUI_DIRECTORYPAGE_VARIABLE $SondelDir
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SondelPageShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE SondelPageLeave
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Abrir Tornavel"
!define MUI_FINISHPAGE_RUN_FUNCTION RunFromSondel
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Spanish"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductName" "Tornavel"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileDescription" "Instalador de Tornavel"
VIAddVersionKey /LANG=${LANG_SPANISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SPANISH} "LegalCopyright" "${PUBLISHER}"

; Appends a line to instalacion.log in the program's folder: the only trace a
; silent installation leaves.
!macro Log text
  Push "${text}"
  Call WriteLog
!macroend

Function WriteLog
  Exch $0
  Push $1
  CreateDirectory "$INSTDIR"
  ClearErrors
  FileOpen $1 "$INSTDIR\instalacion.log" a
  ${IfNot} ${Errors}
    FileSeek $1 0 END
    FileWriteUTF16LE /BOM $1 "$0$\r$\n"
    FileClose $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  !if ${ARCH} == "x64"
    SetRegView 64
  !endif
  SetShellVarContext all
  ReadRegStr $SondelDir HKLM "${SETTINGS_KEY}" "CarpetaSondel"
  ${GetParameters} $0
  ; "/SONDEL=C:\Mi Sondel", quoted whole as a program that builds the command
  ; line from its arguments quotes it, reads as /SONDEL="C:\Mi Sondel".
  ${WordReplace} $0 '"/SONDEL=' '/SONDEL="' "+" $0
  ClearErrors
  ${GetOptions} $0 "/SONDEL=" $1
  ${IfNot} ${Errors}
    StrCpy $SondelDir $1
  ${EndIf}
  ${If} ${Silent}
    ${If} $SondelDir == ""
      SetErrorLevel 2
      Quit
    ${EndIf}
    ${IfNot} ${FileExists} "$SondelDir\*.*"
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${ElseIf} $SondelDir == ""
    StrCpy $SondelDir "C:\Sondel"
  ${EndIf}
FunctionEnd

; Nothing is installed in Sondel's folder: no disk space to speak of.
Function SondelPageShow
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $1 $0 1023
  ShowWindow $1 ${SW_HIDE}
  GetDlgItem $1 $0 1024
  ShowWindow $1 ${SW_HIDE}
FunctionEnd

Function SondelPageLeave
  ${IfNot} ${FileExists} "$SondelDir\*.*"
    MessageBox MB_OK|MB_ICONSTOP "La carpeta «$SondelDir» no existe."
    Abort
  ${EndIf}
  ${IfNot} ${FileExists} "$SondelDir\SondelCliente.ini"
  ${AndIfNot} ${FileExists} "$SondelDir\SondelServidor.ini"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "En «$SondelDir» no hay SondelCliente.ini ni SondelServidor.ini: no parece la carpeta de Sondel.$\n$\n¿Usarla de todos modos?" IDYES +2
    Abort
  ${EndIf}
FunctionEnd

Function RunFromSondel
  SetOutPath "$SondelDir"
  Exec '"$INSTDIR\tornavel.exe"'
FunctionEnd

; Sets $FbclientFound to the first fbclient.dll where the program will look
; for it: its own folder, Sondel's folder (where it starts), the system folder
; of its own architecture, the Windows folder and the folders of PATH.
Function FindFbclient
  Push $0
  Push $1
  Push $2
  StrCpy $FbclientFound ""
  ; A 32-bit installer sees the 32-bit system folder as $SYSDIR, as the
  ; program will; a 64-bit one must not be redirected.
  !if ${ARCH} == "x64"
    ${DisableX64FSRedirection}
  !endif
  ${If} ${FileExists} "$INSTDIR\fbclient.dll"
    StrCpy $FbclientFound "$INSTDIR\fbclient.dll"
  ${ElseIf} ${FileExists} "$SondelDir\fbclient.dll"
    StrCpy $FbclientFound "$SondelDir\fbclient.dll"
  ${ElseIf} ${FileExists} "$SYSDIR\fbclient.dll"
    StrCpy $FbclientFound "$SYSDIR\fbclient.dll"
  ${ElseIf} ${FileExists} "$WINDIR\fbclient.dll"
    StrCpy $FbclientFound "$WINDIR\fbclient.dll"
  ${Else}
    ReadEnvStr $0 PATH
    StrCpy $0 "$0;"
    StrCpy $1 ""
    ${Do}
      StrCpy $2 $0 1
      StrCpy $0 $0 "" 1
      ${If} $2 == ";"
        ${If} $1 != ""
        ${AndIf} ${FileExists} "$1\fbclient.dll"
          StrCpy $FbclientFound "$1\fbclient.dll"
          ${Break}
        ${EndIf}
        StrCpy $1 ""
      ${ElseIf} $2 != '"'
        StrCpy $1 "$1$2"
      ${EndIf}
    ${LoopUntil} $0 == ""
  ${EndIf}
  !if ${ARCH} == "x64"
    ${EnableX64FSRedirection}
  !endif
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section "Tornavel" SecMain
  SectionIn RO
  ; An earlier installation in this folder is removed first by its own
  ; uninstaller, which knows its files: none of them is left behind, and the
  ; one uninstall entry is this version's. Run in place (_?=), it waits, and
  ; what it removes of the settings is written again below.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  Delete "$INSTDIR\instalacion.log"
  !insertmacro Log "Tornavel ${VERSION} instalado en $INSTDIR; carpeta de Sondel: $SondelDir"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${IfNot} ${FileExists} "$SondelDir\SondelCliente.ini"
  ${AndIfNot} ${FileExists} "$SondelDir\SondelServidor.ini"
    !insertmacro Log "Aviso: en $SondelDir no hay SondelCliente.ini ni SondelServidor.ini."
  ${EndIf}

  ; The shortcuts' working folder is the output folder when they are made.
  SetOutPath "$SondelDir"
  CreateShortCut "$SMPROGRAMS\Tornavel.lnk" "$INSTDIR\tornavel.exe" "" "$INSTDIR\tornavel.ico" 0 \
    SW_SHOWNORMAL "" "Enviar documentos de inventarios con Sondel desde $SondelDir"
  CreateShortCut "$DESKTOP\Tornavel.lnk" "$INSTDIR\tornavel.exe" "" "$INSTDIR\tornavel.ico" 0 \
    SW_SHOWNORMAL "" "Enviar documentos de inventarios con Sondel desde $SondelDir"
  SetOutPath "$INSTDIR"

  WriteRegStr HKLM "${SETTINGS_KEY}" "CarpetaSondel" "$SondelDir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tornavel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tornavel.ico"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call FindFbclient
  ${If} $FbclientFound == ""
    !insertmacro Log "Aviso: no se encontró fbclient.dll, el cliente de Firebird."
    MessageBox MB_OK|MB_ICONEXCLAMATION "No se encontró fbclient.dll, el cliente de Firebird, en ninguna de las carpetas en las que Tornavel lo busca: la suya, la de Sondel, la carpeta de sistema, la de Windows y las del PATH.$\n$\nTornavel lo necesita para conectarse. Suele instalarlo Microsip; ${CLIENT_BITS}." /SD IDOK
  ${Else}
    !insertmacro Log "Cliente de Firebird: $FbclientFound"
  ${EndIf}
SectionEnd

Function un.onInit
  !if ${ARCH} == "x64"
    SetRegView 64
  !endif
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Tornavel.lnk"
  Delete "$DESKTOP\Tornavel.lnk"
  !include "${UNFILES}"
  Delete "$INSTDIR\instalacion.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
