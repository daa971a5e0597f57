; The Windows installer: a per-user install of tidewisp.exe (no administrator rights) with a
; Start-menu shortcut and an uninstaller registered for the current user. Built by makensis
; with /DVERSION=... /DEXE=... /DICON=... /DOUTFILE=... (see CMakeLists.txt beside it).
; Both the installer and the uninstaller run silently with /S. A running Tidewisp is closed
; first (interactively only after asking); when its exe still cannot be replaced or removed,
; they fail rather than report success.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "MUI2.nsh"

!define APP_NAME "Tidewisp"
!define PUBLISHER "Brookfold"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewisp"
!define RUNTIME_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"
; Where Edge's updater registers an installed WebView2 runtime, per channel (stable, beta,
; dev, canary), as the program itself looks for it.
!define CLIENT_STATE "SOFTWARE\Microsoft\EdgeUpdate\ClientState"
; The main window's class, which the running app is found by. Stored data: never renamed.
!define WINDOW_CLASS "TidewispHostWindow"
; How long a closing app gets to go, in tenths of a second.
!define CLOSE_WAIT_TENTHS 150

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tidewisp.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Closes a running Tidewisp so that its exe can be replaced or removed: WM_CLOSE to its
; window, as the close box sends, then a wait until the exe can be written. Interactively it
; asks first, and again when the app does not go; silently (/S) it just closes and waits.
; Aborts when the app stays.
!macro DEFINE_CLOSE_RUNNING_APP UN
Function ${UN}CloseRunningApp
  FindWindow $1 "${WINDOW_CLASS}"
  ${If} $1 != 0
    MessageBox MB_OKCANCEL|MB_ICONQUESTION \
      "${APP_NAME} is running and has to close first. Its conversation is gone once it closes.$\r$\n$\r$\nClose ${APP_NAME} now?" \
      /SD IDOK IDOK close
    Abort
  ${EndIf}
  close:
  ${ForEach} $2 1 ${CLOSE_WAIT_TENTHS} + 1
    FindWindow $1 "${WINDOW_CLASS}"
    ${If} $1 != 0
      SendMessage $1 ${WM_CLOSE} 0 0 /TIMEOUT=1000
    ${ElseIfNot} ${FileExists} "$INSTDIR\tidewisp.exe"
      Return
    ${Else}
      ; A running exe cannot be opened for writing.
      ClearErrors
      FileOpen $3 "$INSTDIR\tidewisp.exe" a
      ${IfNot} ${Errors}
        FileClose $3
        Return
      ${EndIf}
    ${EndIf}
    Sleep 100
  ${Next}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "${APP_NAME} is still running, so $INSTDIR\tidewisp.exe cannot be changed. Close ${APP_NAME}, then try again." \
    /SD IDCANCEL IDRETRY close
  DetailPrint "${APP_NAME} is still running: $INSTDIR\tidewisp.exe is left as it was."
  Abort
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING_APP ""
!insertmacro DEFINE_CLOSE_RUNNING_APP "un."

; Sets $0 to 1 when any channel has a runtime registered in HKLM or HKCU (32-bit view).
Function FindWebView2Runtime
  SetRegView 32
  StrCpy $0 0
  ${ForEach} $1 0 7 + 1
    ${Select} $1
      ${Case} 0
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}" "EBWebView"
      ${Case} 1
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}" "EBWebView"
      ${Case} 2
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}" "EBWebView"
      ${Case} 3
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}" "EBWebView"
      ${Case} 4
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}" "EBWebView"
      ${Case} 5
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}" "EBWebView"
      ${Case} 6
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{65C35B14-6C1D-4122-AC46-7148CC9D6497}" "EBWebView"
      ${Case} 7
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{65C35B14-6C1D-4122-AC46-7148CC9D6497}" "EBWebView"
    ${EndSelect}
    ${If} $2 != ""
      StrCpy $0 1
      ${Break}
    ${EndIf}
  ${Next}
  SetRegView default
FunctionEnd

Section "Tidewisp"
  SetOutPath "$INSTDIR"
  Call CloseRunningApp
  ClearErrors
  File "/oname=tidewisp.exe" "${EXE}"
  ${If} ${Errors}
    DetailPrint "$INSTDIR\tidewisp.exe could not be replaced."
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\tidewisp.exe could not be replaced; ${APP_NAME} is not updated." /SD IDOK
    Abort
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\tidewisp.exe" "" "$INSTDIR\tidewisp.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tidewisp.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The app cannot start without the runtime; say where it comes from and install anyway.
  Call FindWebView2Runtime
  ${If} $0 == 0
    DetailPrint "The Microsoft Edge WebView2 Runtime was not found: get it from ${RUNTIME_PAGE}"
    MessageBox MB_YESNO|MB_ICONINFORMATION \
      "${APP_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nGet the Evergreen runtime from Microsoft's page:$\r$\n${RUNTIME_PAGE}$\r$\n$\r$\nOpen that page now?" \
      /SD IDNO IDNO done
    ExecShell "open" "${RUNTIME_PAGE}"
    done:
  ${EndIf}
SectionEnd

; Removes only what the installer put in place; the web view's profile folder
; (%LOCALAPPDATA%\com.brookfold.tidewisp) holds the user's data and stays.
Section "Uninstall"
  Call un.CloseRunningApp
  Delete "$INSTDIR\tidewisp.exe"
  ${If} ${FileExists} "$INSTDIR\tidewisp.exe"
    DetailPrint "$INSTDIR\tidewisp.exe could not be removed."
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\tidewisp.exe could not be removed; ${APP_NAME} is still installed." /SD IDOK
    Abort
  ${EndIf}
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
